#pragma once
// Project CARS 2's "$pcars2$" block at fixed offsets. Pure: a byte span (the
// reader's mapped view) in, channels out. The decoder first checks that the
// span covers the whole block it reads, so a short span is a decode without
// new data and nothing past it is touched. The Project CARS 2 reader
// (pcars2_reader.h) calls it once per 2 ms tick; the time-frame update
// stays with the reader, the gravity split is done here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// The bytes the block is mapped with, and what the decoder needs.
inline constexpr std::size_t kPCars2Size = 20700;

// Byte offsets in the block: the game state a uint32, the rest three floats
// each, in the order the decoder reads them.
namespace pcars2 {
inline constexpr std::size_t kGameState = 8;             // 2 while playing
inline constexpr std::size_t kOrientation = 6908;        // yaw, roll, pitch, rad
inline constexpr std::size_t kLocalVelocity = 6920;      // lateral, longitudinal, vertical, m/s
inline constexpr std::size_t kAngularVelocity = 6944;    // yaw, roll, pitch rate, rad/s
inline constexpr std::size_t kLocalAcceleration = 6956;  // lateral, longitudinal, vertical, m/s^2
}  // namespace pcars2

// True when the game state at offset 8 is 2 (playing).
bool pcars2Playing(std::span<const std::uint8_t> block);
// Accelerations, speeds (and the speed, the velocity's length), rates and
// angles from 6908..6967, then the adding gravity split. False for a short span.
bool decodePCars2(std::span<const std::uint8_t> block, base::GameData& data);

}  // namespace vr::sources
