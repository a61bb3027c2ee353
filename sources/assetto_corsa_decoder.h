#pragma once
// Assetto Corsa's (and EVO's) physics block at fixed offsets. Pure: a byte span (the
// reader's mapped view) in, channels out. The decoder first checks that the
// span covers the whole block it reads, so a short span is a decode without
// new data and nothing past it is touched. The
// Assetto Corsa reader (assetto_corsa_reader.h) calls it once per 2 ms
// tick; the time-frame update stays with the reader, the gravity split is
// done here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// The bytes the block is mapped with, and what the decoder needs.
inline constexpr std::size_t kAcPhysicsSize = 712;

// Byte offsets in the physics block. The car's frame: x right, y up, z forward.
namespace assetto_corsa {
inline constexpr std::size_t kPacketId = 0;                // int32, counts up with each update
inline constexpr std::size_t kSpeedKmh = 28;               // float, km/h
inline constexpr std::size_t kAccG = 44;                   // x, y, z, g
inline constexpr std::size_t kHeading = 208;               // then pitch (212) and roll (216), rad
inline constexpr std::size_t kLocalAngularVelocity = 296;  // x, y, z: pitch, yaw, roll rate, rad/s
inline constexpr std::size_t kLocalVelocity = 568;         // x, y, z, m/s
}  // namespace assetto_corsa

// False, touching nothing, when the packet id at offset 0 equals
// `lastPacketId` or the span is short; otherwise remembers the id, writes
// accelerations (g = 9.81), speeds, the speed (its km/h at offset 28 in
// m/s), rates and angles, and runs the adding gravity split.
bool decodeAssettoCorsa(std::span<const std::uint8_t> physics, base::GameData& data,
                        std::int32_t& lastPacketId);

}  // namespace vr::sources
