#pragma once
// Little helpers the pure decoders share: unaligned little-endian loads from
// a byte span, the radian/degree conversion, a velocity's length, the
// four-byte tag check of the
// tagged datagrams and the wrap of an angle difference the rate-forming
// decoders (WRC, DiRT Rally 2's standard output) use.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace vr::sources {

inline constexpr double kPi = 3.14159265358979;

inline double radToDeg(double r) { return r / kPi * 180.0; }

// The caller has checked that the bytes lie inside the span.
inline std::uint32_t loadU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
         static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

inline std::uint64_t loadU64(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint64_t>(loadU32(b, at)) | static_cast<std::uint64_t>(loadU32(b, at + 4))
                                                          << 32;
}

inline float loadF32(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint32_t u = loadU32(b, at);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return f;
}

inline double loadF64(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint64_t u = loadU64(b, at);
  double d;
  std::memcpy(&d, &u, sizeof d);
  return d;
}

inline std::int32_t loadI32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(loadU32(b, at));
}

// A float field widened to the double every channel holds.
inline double f32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<double>(loadF32(b, at));
}

// The length of a velocity: the speed channel of the games that send a
// velocity but no speed.
inline double speedOf(double x, double y, double z) { return std::sqrt(x * x + y * y + z * z); }

// Whether the bytes start with the four characters of `tag` ("BNG1", "LFST").
inline bool startsWithTag(std::span<const std::uint8_t> b, const char (&tag)[5]) {
  return b.size() >= 4 && std::memcmp(b.data(), tag, 4) == 0;
}

// An angle difference brought into -180..180 degrees. The angles come from
// asin/atan2 (a few hundred degrees at most), so the loops run once or
// twice; a NaN leaves both at once.
inline double wrapDegrees(double d) {
  while (d > 180.0) d -= 360.0;
  while (d < -180.0) d += 360.0;
  return d;
}

}  // namespace vr::sources
