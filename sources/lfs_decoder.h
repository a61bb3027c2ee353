#pragma once
// Live for Speed OutSim datagrams. Numbers are little-endian 32-bit floats.
// Pure: bytes in, channels out; nothing here reads past the span it is
// given, allocates or touches a socket. The Live for Speed reader
// (lfs_reader.h) calls it on the game-source thread; the fuzz target, the
// benchmark and the gamesim lap test call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// OutSim with its "LFST" header; the reader keeps the first 280 bytes of
// the last datagram it took.
inline constexpr std::size_t kLfsLength = 280;

// Byte offsets in OutSim, after the 4-byte "LFST" tag and the time (4..7).
namespace lfs {
inline constexpr std::size_t kAngularVelocity = 12;  // about x right, y forward, z up, rad/s
inline constexpr std::size_t kHeading = 24;          // then pitch (28) and roll (32), rad
inline constexpr std::size_t kAcceleration = 36;     // x, y, z, m/s^2
inline constexpr std::size_t kVelocity = 48;         // x, y, z (world), m/s
}  // namespace lfs

// The first 280 bytes of one Live for Speed datagram; applied only when
// they start with "LFST": rates, angles, accelerations and the speed (the
// length of the world velocity at 48). The caller runs the adding gravity
// split.
bool applyLfs(std::span<const std::uint8_t> datagram, base::GameData& data);

}  // namespace vr::sources
