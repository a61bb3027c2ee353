#pragma once
// DiRT Rally 2's own UDP output with "extradata" set to 3: 264 bytes, 66
// little-endian floats in the game's world frame (y up). The same format is
// sent by the other titles of that engine. Pure: bytes in, channels out;
// the DiRT Rally 2 reader calls it on the game-source thread for every
// 264-byte datagram, the fuzz target and the tests call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kDirtRally2StandardLength = 264;

// Byte offsets of the fields the decoder uses.
namespace dr2_standard {
inline constexpr std::size_t kRunTime = 0;       // s since the stage began
inline constexpr std::size_t kSpeed = 28;        // m/s
inline constexpr std::size_t kVelocity = 32;     // x, y, z in the world frame, m/s
inline constexpr std::size_t kRollVector = 44;   // the car's lateral axis, unit, world frame
inline constexpr std::size_t kPitchVector = 56;  // the car's forward axis, unit, world frame
inline constexpr std::size_t kSuspension = 68;   // rear left, rear right, front left, front right
inline constexpr std::size_t kGForceLateral = 136;
inline constexpr std::size_t kGForceLongitudinal = 140;
inline constexpr std::size_t kRpmTenths = 148;  // engine speed / 10
}  // namespace dr2_standard

// The attitude the two direction vectors describe, in degrees. The up
// axis is roll vector x pitch vector (upright cars give +y, as the
// recordings show). pitch = asin(forward.y), nose up positive; roll =
// atan2(lateral.y, up.y), so that the gravity split's lateral component
// g cos(pitch) sin(roll) is exactly gravity along the lateral axis; yaw
// turns the same way as the lateral axis points (turning towards positive
// lateral acceleration raises it).
struct Dr2Attitude {
  double yaw = 0, roll = 0, pitch = 0;
  double up[3] = {0, 0, 0};
};
Dr2Attitude dirtRally2Attitude(std::span<const std::uint8_t> datagram);

// Longest step between two updates over which a rate is still formed; a
// longer one (a pause, a restart, the first datagram after connecting)
// gives rates of 0 for that update instead of a jump.
inline constexpr double kDr2RateGapSeconds = 0.5;

// One 264-byte datagram, after the time-frame update. Writes:
//   - accelerations without gravity from the g-forces, with the 96-byte
//     path's signs (lateral = -g x lateral g, longitudinal = g x
//     longitudinal g; the game reports 0 g for a car standing on a slope,
//     so gravity is not in them); the vertical one, which the format does
//     not carry, from successive vertical speeds;
//   - the speeds along the car's lateral, forward and up axes;
//   - the three angles, and their rates from successive angles as the WRC
//     reader forms them (a step longer than 30 ms counts as 20 ms), 0 after
//     a gap longer than kDr2RateGapSeconds;
//   - speed, rpm, the four suspension positions and the game clock;
// then copies the record into `previous` and runs the adding gravity
// split. Any other length changes nothing and returns false.
bool decodeDirtRally2Standard(std::span<const std::uint8_t> datagram, base::GameData& data,
                              base::GameData& previous);

}  // namespace vr::sources
