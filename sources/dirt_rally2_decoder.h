#pragma once
// DiRT Rally 2's 96-byte motion datagram. Numbers are little-endian 32-bit
// floats. Pure: bytes in, channels out; nothing here reads past the span it
// is given, allocates or touches a socket. The DiRT Rally 2 reader
// (dirt_rally2_reader.h) calls it on the game-source thread; the fuzz
// target, the benchmark and the gamesim lap test call it directly. The
// game's standard 264-byte output has its own decoder
// (dirt_rally2_standard_decoder.h).
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// DiRT Rally 2 sends 24 floats: accelerations in g, and pitch, roll and yaw
// (rad) each with its rate and acceleration.
inline constexpr std::size_t kDirtRally2Length = 96;

// Byte offsets of the floats the decoder reads. Each angle is followed by
// its rate (+4, rad/s) and its acceleration (+8, rad/s^2).
namespace dr2_custom {
inline constexpr std::size_t kGForce = 24;  // lateral, longitudinal, vertical, g
inline constexpr std::size_t kPitch = 48;   // rad
inline constexpr std::size_t kRoll = 60;    // rad
inline constexpr std::size_t kYaw = 84;     // rad
}  // namespace dr2_custom

// One DiRT Rally 2 datagram, after the time-frame update. A datagram of
// exactly 96 bytes sets the accelerations, zeroes the speeds, sets the
// three angles with their rates and accelerations and steps the game
// clock; any other length writes no channel. Either way the adding gravity
// split follows, as the reader counts every datagram as new data. Returns
// whether the channels were written.
bool decodeDirtRally2(std::span<const std::uint8_t> datagram, base::GameData& data);

}  // namespace vr::sources
