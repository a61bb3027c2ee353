#pragma once
// NoLimits 2 telemetry replies: the 'N' ... 'L' frame of type 6 with 76
// bytes of big-endian data (state, frame number, speed, orientation
// quaternion, g-forces). The server gives no rates or speeds, so the
// decoder derives the angular rates from consecutive orientations and the
// linear speeds from the accelerations; that state lives in Nl2Motion and
// survives resets and reconnections. Pure: called by NoLimits2Reader on the
// game-source thread, and by the fuzz target and the benchmark.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::uint16_t kNl2TypeTelemetry = 6;
inline constexpr std::size_t kNl2TelemetryDataSize = 76;
inline constexpr std::size_t kNl2TelemetryLength = 86;  // 'L' at offset 85

struct Nl2Quaternion {
  double w = 0, x = 0, y = 0, z = 0;
};

struct Nl2Motion {
  std::int32_t lastFrame = 0;  // last accepted frame number
  Nl2Quaternion previous;      // orientation of the last accepted frame
  double rate[3] = {};         // filtered rates of pitch, heading, roll, rad/s
  // Per linear axis (lateral, longitudinal, vertical).
  double filteredAccel[3] = {};
  double storedSpeed[3] = {};
  std::int32_t quietCount[3] = {};
};

// True for a reply of at least 86 bytes framed as a telemetry message:
// 'N', type 6, 'L' at offset 85.
bool isNl2Telemetry(std::span<const std::uint8_t> reply);

// Applies one reply, after the reader's time-frame update (the speeds
// integrate over data.timeFrame). False, touching neither record nor
// state, for a reply that is no telemetry message, a server without
// telemetry (state 0) or the frame already taken.
bool decodeNl2Reply(std::span<const std::uint8_t> reply, Nl2Motion& motion, base::GameData& data);

}  // namespace vr::sources
