#pragma once
// The truck simulator's plug-in block at fixed offsets. Pure: a byte span (the
// reader's mapped view) in, channels out. The decoder first checks that the
// span covers the whole block it reads, so a short span is a decode without
// new data and nothing past it is touched. The truck
// simulator reader (truck_sim_reader.h) calls it once per 2 ms tick; the
// time-frame update stays with the reader, the gravity split is done here.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// The bytes the block is mapped with, and what the decoder needs.
inline constexpr std::size_t kTruckSize = 177;

// Byte offsets in the block: after the running byte floats, each vector x, y, z.
namespace truck_sim {
inline constexpr std::size_t kRunning = 0;   // uint8: 0 while there is nothing to read
inline constexpr std::size_t kHeading = 25;  // then pitch (29) and roll (33), turns
inline constexpr std::size_t kSpeed = 41;    // m/s
inline constexpr std::size_t kRpm = 45;
inline constexpr std::size_t kVelocity = 69;              // m/s
inline constexpr std::size_t kAngularVelocity = 81;       // pitch, yaw, roll rate, turns/s
inline constexpr std::size_t kAcceleration = 93;          // m/s^2
inline constexpr std::size_t kAngularAcceleration = 105;  // pitch, yaw, roll, turns/s^2
}  // namespace truck_sim

// False, touching nothing, while the running byte is 0 or for a short span;
// otherwise speed, rpm, speeds, accelerations, rates (turns to degrees) and
// the three angles limited to their ranges, then the adding gravity split.
bool decodeTruckSim(std::span<const std::uint8_t> block, base::GameData& data);

}  // namespace vr::sources
