#pragma once
// Le Mans Ultimate's own shared memory "LMU_Data": a game header, then a
// telemetry section of every vehicle on track. At the section's start the
// number of active vehicles, the player's index among them and whether the
// player has a vehicle; then 104 vehicle records of 1,888 bytes in the
// layout of rFactor 2's telemetry record, which decodeRFactor2 reads. Pure:
// bytes in, channels out; the reader (lmu_reader.h) calls it once per 2 ms
// tick.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "base/game_data.h"
#include "sources/rfactor2_decoder.h"

namespace vr::sources {

inline constexpr std::size_t kLmuVersionAt = 64;  // int32
inline constexpr std::size_t kLmuTelemetryAt = 128464;
inline constexpr std::size_t kLmuActiveVehiclesAt = kLmuTelemetryAt;        // uint8
inline constexpr std::size_t kLmuPlayerIndexAt = kLmuTelemetryAt + 1;       // uint8
inline constexpr std::size_t kLmuPlayerHasVehicleAt = kLmuTelemetryAt + 2;  // uint8, 0 or 1
inline constexpr std::size_t kLmuRecordsAt = kLmuTelemetryAt + 4;
inline constexpr std::size_t kLmuMaxVehicles = 104;
inline constexpr std::size_t kLmuRecordSize = kRFactor2Size;
// What the reader maps: up to the end of the last vehicle record (the whole
// block as of LMU 1.3; a newer, larger block maps the same).
inline constexpr std::size_t kLmuSize = kLmuRecordsAt + kLmuMaxVehicles * kLmuRecordSize;

// The game version at offset 64; none when the span is too short.
std::optional<std::int32_t> lmuGameVersion(std::span<const std::uint8_t> block);

// The player's vehicle record; empty when the span is shorter than the
// block, the player has no vehicle, or the player's index is not one of
// the active vehicles (at most 104).
std::span<const std::uint8_t> lmuPlayerRecord(std::span<const std::uint8_t> block);

// The player's record through the rFactor 2 record's decoding: false,
// touching nothing, without a player record or when its session time has
// not moved since `lastTime`. The session time restarts with each session,
// so a time below the last one is the start of a new session and counts
// as new.
bool decodeLmu(std::span<const std::uint8_t> block, base::GameData& data, double& lastTime);

}  // namespace vr::sources
