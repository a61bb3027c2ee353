#pragma once
// BeamNG datagrams. Numbers are little-endian 32-bit floats. Pure: bytes
// in, channels out; nothing here reads past the span it is given, allocates
// or touches a socket. The BeamNG reader (beamng_reader.h) calls it on the
// game-source thread; the fuzz target, the benchmark and the gamesim lap
// test call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// "BNG1", then position, velocity, acceleration, up vector, angles, rates
// and angular accelerations; 88 bytes in all.
inline constexpr std::size_t kBeamNgLength = 88;

// Byte offsets after the "BNG1" tag; every field is x, y, z (or roll,
// pitch, yaw) as little-endian floats. 40..51 (the position) is not read.
namespace beamng {
inline constexpr std::size_t kVelocity = 16;             // m/s
inline constexpr std::size_t kAcceleration = 28;         // m/s^2, without gravity
inline constexpr std::size_t kAngles = 52;               // roll, pitch, yaw, rad
inline constexpr std::size_t kAngularVelocity = 64;      // rad/s
inline constexpr std::size_t kAngularAcceleration = 76;  // rad/s^2
}  // namespace beamng

// One BeamNG datagram of 88 bytes starting with "BNG1"; anything else
// changes nothing. The speed channel is the velocity's length. The caller runs the adding gravity
// split afterwards.
bool applyBeamNg(std::span<const std::uint8_t> datagram, base::GameData& data);

// The datagram starts with the tag "BNG1".
bool isBeamNg(std::span<const std::uint8_t> datagram);

}  // namespace vr::sources
