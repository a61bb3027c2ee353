#pragma once
// Little helpers the pure decoders share: unaligned little-endian loads from
// a byte span, and the radian/degree conversion every flight reader uses.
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
  return static_cast<std::uint64_t>(loadU32(b, at)) |
         static_cast<std::uint64_t>(loadU32(b, at + 4)) << 32;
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

}  // namespace vr::sources
