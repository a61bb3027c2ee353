#pragma once
// Richard Burns Rally through the community's RSF/NGP telemetry plug-in:
// one packed 664-byte UDP datagram per physics step, little-endian. Pure:
// bytes in, channels out; nothing here reads past the span it is given,
// allocates or touches a socket. The RBR reader (rbr_reader.h) calls it on
// the game-source thread; the fuzz target and the tests call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kRbrLength = 664;

// Byte offsets of the fields used. The car's frame is x forward (surge), y
// left (sway), z up (heave), rotations by the right-hand rule about them:
// roll lowers the right side, pitch lowers the nose, yaw turns left.
namespace rbr {
inline constexpr std::size_t kTotalSteps = 0;  // u32; drops when a stage restarts
inline constexpr std::size_t kGear = 44;       // i32
inline constexpr std::size_t kSpeed = 60;      // km/h
inline constexpr std::size_t kRoll = 76;       // then pitch (80) and yaw (84), rad
inline constexpr std::size_t kVelocities =
    88;  // surge, sway, heave (m/s), roll, pitch, yaw rate (rad/s)
inline constexpr std::size_t kAccelerations =
    112;  // surge, sway, heave (m/s^2), then rad/s^2 likewise
inline constexpr std::size_t kRpm = 136;
}  // namespace rbr

// The units, settled by physics where the plug-in's descriptions
// disagree. Accelerations are m/s^2 with gravity in them: a car standing
// level reads heave = +9.81 (in g it would read 1.0, and the split would
// leave -8.8 m/s^2 of acceleration in a car that does not move; without
// gravity 0, and then the split would add a second g). The speed field is
// km/h: it is 3.6 times the length of the velocities, which are m/s like
// every other length of the plug-in; the speed channel is the length of
// the velocities.

// The datagram's length test: the plug-in's packed record is 664 bytes.
bool isRbrDatagram(std::span<const std::uint8_t> datagram);

// One datagram: applied only when it has exactly 664 bytes, its step count
// differs from `lastSteps` (a repeat of the last step is no new data; a
// drop is a restarted stage and is taken) and every motion field is
// finite; anything else changes nothing and returns false. Writes speeds,
// the speed, rpm, angles, rates, angular accelerations (the engine's
// convention: lateral + right, yaw + right turn, pitch + nose up) and the
// accelerations with gravity from the felt ones, then runs the removing
// gravity split.
bool decodeRbr(std::span<const std::uint8_t> datagram, base::GameData& data,
               std::uint32_t& lastSteps);

}  // namespace vr::sources
