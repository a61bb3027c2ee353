#pragma once
// X-Plane DATA datagrams: after a 5-byte header come records of 36 bytes, a
// 32-bit data-set index and eight little-endian floats. We use set 3
// (speeds), 17/127 (pitch, roll, heading), 66 (gear deflection, which also
// says whether the aircraft stands on the ground) and 135 (body
// accelerations and rates). Pure: bytes in, channels out.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kXPlaneMinLength = 42;  // 41 bytes or less carry nothing
inline constexpr std::size_t kXPlaneHeader = 5;
inline constexpr std::size_t kXPlaneRecord = 36;

// X-Plane's own datagrams: 42 bytes or more, starting with "DATA" (the
// fifth header byte varies between versions and is not looked at).
bool isXPlaneData(std::span<const std::uint8_t> datagram);

// Applies one datagram to `data`: the records in datagram order (a later
// record of the same set wins), then the removing gravity split. Returns
// false, touching nothing, for a datagram that is not isXPlaneData (41
// bytes or less, or without the "DATA" header). Reads only
// whole records inside the span. Fuzzed and benchmarked on its own.
bool decodeXPlane(std::span<const std::uint8_t> datagram, base::GameData& data,
                  std::int32_t& groundState);

}  // namespace vr::sources
