#pragma once
// RaceRoom's "$R3E" block at fixed offsets. Pure: a byte span (the
// reader's mapped view) in, channels out. The decoder first checks that the
// span covers the whole block it reads, so a short span is a decode without
// new data and nothing past it is touched. The RaceRoom reader
// (raceroom_reader.h) calls it once per 2 ms tick; the time-frame update
// stays with the reader, the gravity split is done here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// The bytes the block is mapped with, and what the decoder needs.
inline constexpr std::size_t kR3eSize = 39320;

// Byte offsets in the block. The flags are int32, the rest doubles, each
// vector x, y, z.
namespace raceroom {
inline constexpr std::size_t kGamePaused = 16;
inline constexpr std::size_t kGameInMenus = 20;
inline constexpr std::size_t kGameInReplay = 24;
inline constexpr std::size_t kVelocity = 96;              // m/s
inline constexpr std::size_t kAcceleration = 144;         // m/s^2
inline constexpr std::size_t kOrientation = 168;          // pitch, yaw, roll, rad
inline constexpr std::size_t kAngularAcceleration = 216;  // pitch, yaw, roll, rad/s^2
inline constexpr std::size_t kAngularVelocity = 240;      // pitch, yaw, roll, rad/s
}  // namespace raceroom

// What RaceRoom's flags say about the block.
enum class R3eState { kShortBlock, kPaused, kNotDriving, kLive };
// Paused (offset 16) is looked at before menus (20) and replay (24); each
// counts only when it is exactly 1.
R3eState raceRoomState(std::span<const std::uint8_t> block);
// Speeds (and the speed, the velocity's length), accelerations, angles,
// angular accelerations and rates from the doubles at 96..256, then the
// adding gravity split. False for a short span.
bool decodeRaceRoom(std::span<const std::uint8_t> block, base::GameData& data);

}  // namespace vr::sources
