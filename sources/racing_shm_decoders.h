#pragma once
// The fixed-offset racing blocks: Assetto Corsa's physics block, RaceRoom's
// "$R3E", Project CARS 2's "$pcars2$" and the truck simulator's plug-in block.
// Pure: a byte span (the reader's mapped view) in, channels out. Every
// decoder first checks that the span covers the whole block it reads, so a
// short span is a decode without new data and nothing past it is touched.
// The readers (assetto_corsa_, raceroom_, pcars2_ and truck_sim_reader.h)
// call these once per 2 ms tick; the time-frame update stays with the
// reader, the gravity split is done here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// The bytes each block is mapped with, and what its decoder needs.
inline constexpr std::size_t kAcPhysicsSize = 712;
inline constexpr std::size_t kR3eSize = 39320;
inline constexpr std::size_t kPCars2Size = 20700;
inline constexpr std::size_t kTruckSize = 177;

// Assetto Corsa (and EVO): false, touching nothing, when the packet id at
// offset 0 equals `lastPacketId` or the span is short; otherwise remembers
// the id, writes accelerations (g = 9.81), speeds, rates and angles, and
// runs the adding gravity split.
bool decodeAssettoCorsa(std::span<const std::uint8_t> physics, base::GameData& data,
                        std::int32_t& lastPacketId);

// What RaceRoom's flags say about the block.
enum class R3eState { kShortBlock, kPaused, kNotDriving, kLive };
// Paused (offset 16) is looked at before menus (20) and replay (24); each
// counts only when it is exactly 1.
R3eState raceRoomState(std::span<const std::uint8_t> block);
// Speeds, accelerations, angles, angular accelerations and rates from the
// doubles at 96..256, then the adding gravity split. False for a short span.
bool decodeRaceRoom(std::span<const std::uint8_t> block, base::GameData& data);

// Project CARS 2: true when the game state at offset 8 is 2 (playing).
bool pcars2Playing(std::span<const std::uint8_t> block);
// Accelerations, speeds, rates and angles from 6908..6967, then the adding
// gravity split. False for a short span.
bool decodePCars2(std::span<const std::uint8_t> block, base::GameData& data);

// Truck simulator: false, touching nothing, while the running byte is 0 or
// for a short span; otherwise speed, rpm, speeds, accelerations, rates
// (turns to degrees) and the three angles limited to their ranges, then the
// adding gravity split.
bool decodeTruckSim(std::span<const std::uint8_t> block, base::GameData& data);

}  // namespace vr::sources
