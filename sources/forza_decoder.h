#pragma once
// Forza Motorsport / Forza Horizon "Data Out": UDP, little-endian, about 60
// datagrams a second. Every packet kind the games send (the 232-byte
// "Sled", the 311-byte "Dash", the 324-byte Horizon variant that inserts 12
// bytes after the sled part, and the longer ones of newer titles) begins
// with the sled part, so only its first 232 bytes are decoded. Pure: the
// Forza reader calls it on the game-source thread for each datagram, the
// fuzz target and the tests call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kForzaSledLength = 232;

// Byte offsets in the sled part. The car's frame: x right, y up, z forward.
namespace forza {
inline constexpr std::size_t kIsRaceOn = 0;          // int32: 1 driving, 0 menus and pauses
inline constexpr std::size_t kTimestamp = 4;         // uint32, ms
inline constexpr std::size_t kCurrentRpm = 16;       // after max (8) and idle (12)
inline constexpr std::size_t kAcceleration = 20;     // x, y, z, m/s^2
inline constexpr std::size_t kVelocity = 32;         // x, y, z, m/s
inline constexpr std::size_t kAngularVelocity = 44;  // x, y, z: pitch, yaw, roll rate, rad/s
inline constexpr std::size_t kYaw = 56;              // then pitch (60) and roll (64), rad
}  // namespace forza

// Whether a datagram carries driving telemetry: it begins with a whole
// sled part and IsRaceOn is 1.
bool forzaRaceOn(std::span<const std::uint8_t> datagram);

// One datagram, after the time-frame update. Applied only when
// forzaRaceOn(datagram); anything else changes nothing and returns false.
//
// The channels follow the car's frame: lateral = x (right), longitudinal =
// z (forward), vertical = y (up). The angles and rates turn by the frame's
// own sense (about x: y towards z, so a positive pitch is nose down; about
// y: z towards x, turning right; about z: x towards y, the right side
// rising); pitch is negated into pitch_position / pitch_speed so that nose
// up is positive, as the gravity split expects, while yaw and roll keep
// the game's sign (the split's lateral component g cos(pitch) sin(roll) is
// then gravity along x).
//
// The accelerations are the sled's own, beside its velocities and
// angular velocities in the same frame: the rate of change of the car's
// velocity, with no gravity in it (a car at rest reports 0 on all three
// axes). They go to the *_accel channels and the adding gravity split
// runs. Also written: rpm, speed (the velocity's length) and the game
// clock from the timestamp.
bool decodeForza(std::span<const std::uint8_t> datagram, base::GameData& data);

}  // namespace vr::sources
