#pragma once
// What our rFactor 2 plug-in writes into "Local\Vellorapid_rf2_data", the
// 1,888-byte block the engine's rFactor 2 reader takes: a validity marker
// at 0, a time stamp at 12 that only ever rises, and the player vehicle's
// local velocity, acceleration, orientation matrix, rotation rate and
// rotation acceleration at the offsets of the game's own telemetry record.
// Pure: the game's record and a clock in, the block's bytes out; the
// plug-in calls it from the game's telemetry callback (about 100 calls a
// second, a new record every 20 ms) under its own lock.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vr::companions {

inline constexpr std::size_t kRf2BlockSize = 1888;
inline constexpr std::int32_t kRf2Invalid = 1234567890;
// The game's record is read up to the end of the rotation acceleration.
inline constexpr std::size_t kRf2RecordNeeded = 352;

// Bounds of real motion; a value beyond them (or not finite) keeps the
// last good one, so a broken physics frame never reaches the rig.
inline constexpr double kRf2MaxSpeed = 500;        // m/s
inline constexpr double kRf2MaxAccel = 2000;       // m/s^2 (a crash, about 200 g)
inline constexpr double kRf2MaxRate = 100;         // rad/s
inline constexpr double kRf2MaxRateAccel = 10000;  // rad/s^2

struct Rf2Writer {
  bool haveElapsed = false;
  double lastElapsed = 0;  // the game's session time of the last record taken
  double lastStamp = 0;    // the last stamp written
  // The last good values, written again in place of bad ones.
  double velocity[3] = {};
  double accel[3] = {};
  double matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  double rate[3] = {};
  double rateAccel[3] = {};
  std::uint64_t refused = 0;  // values replaced by the last good one
};

// The plug-in took hold of the block (at the game's start-up): the block
// is marked invalid until the first record arrives, and a stamp already
// in it (the engine kept the block while the game restarted) is where the
// stamps go on from.
void rf2Begin(std::span<std::uint8_t> block, Rf2Writer& w);

// Not driving (out of realtime, end of session, shutdown): marks the block
// invalid. The stamp stays, so the next session's stamps rise past it; the
// next record counts as new whatever its session time.
void rf2Invalidate(std::span<std::uint8_t> block, Rf2Writer& w);

// One telemetry record of the player's vehicle. A record whose session time
// has not moved since the last one (the game repeats each record) changes
// nothing; nor does a record shorter than kRf2RecordNeeded or a non-finite
// session time. Otherwise the vehicle's values are written, then the
// marker (the vehicle's slot, never the invalid value), then the stamp:
// `clockSeconds` (a clock that rises across sessions and game starts) or,
// should that not be above the last stamp, just above it. True when
// written.
bool rf2Update(std::span<std::uint8_t> block, std::span<const std::uint8_t> record,
               double clockSeconds, Rf2Writer& w);

}  // namespace vr::companions
