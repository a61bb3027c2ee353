#pragma once
// WRC datagrams. Numbers are little-endian 32-bit floats. Pure: bytes in,
// channels out; nothing here reads past the span it is given, allocates or
// touches a socket. The WRC reader (wrc_reader.h) calls it on the
// game-source thread; the fuzz target, the benchmark and the gamesim lap
// test call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// Velocities, accelerations and three direction vectors; the last float
// used ends at byte 121.
inline constexpr std::size_t kWrcMinLength = 121;

// Byte offsets of the fields read, each three little-endian floats.
namespace wrc {
inline constexpr std::size_t kVelocity = 61;      // lateral, longitudinal, vertical, m/s
inline constexpr std::size_t kAcceleration = 73;  // longitudinal, lateral, vertical, m/s^2
// The three direction vectors the angles come from (wrcAngles), named by
// the letters of the game's own fields.
inline constexpr std::size_t kDirectionB = 85;
inline constexpr std::size_t kDirectionC = 97;
inline constexpr std::size_t kDirectionF = 109;
}  // namespace wrc

// The angles WRC's direction vectors describe, in degrees, computed in
// 32-bit floats as the game's own vectors are.
struct WrcAngles {
  double yaw = 0, roll = 0, pitch = 0;
};
WrcAngles wrcAngles(std::span<const std::uint8_t> datagram);

// One WRC datagram of at least 121 bytes, after the time-frame update:
// speeds (and the speed, the velocity's length), accelerations, angles, the rates against
// `previous` (the whole record as the last update left it, which this call then overwrites), then
// the adding gravity split. A shorter datagram changes nothing and returns false.
bool decodeWrc(std::span<const std::uint8_t> datagram, base::GameData& data,
               base::GameData& previous);

}  // namespace vr::sources
