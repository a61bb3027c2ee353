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

// True when the game state at offset 8 is 2 (playing).
bool pcars2Playing(std::span<const std::uint8_t> block);
// Accelerations, speeds (and the speed, the velocity's length), rates and
// angles from 6908..6967, then the adding gravity split. False for a short span.
bool decodePCars2(std::span<const std::uint8_t> block, base::GameData& data);

}  // namespace vr::sources
