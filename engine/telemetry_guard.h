#pragma once
// The engine's guard over what the readers write: a game that sends NaN or
// an infinity (WRC's angles from all-zero direction vectors, a broken
// plugin) must not move the rig. Right after each tick's read, every value
// slot and time field that is not finite gets back its last finite value, so
// telemetry that stays non-finite looks frozen and the frozen-telemetry rule
// holds the outputs. Finite values pass untouched, bit for bit.
//
// Game-source thread only, once per tick; never allocates except for the one
// log line per connection.
#include <string>

#include "base/game_data.h"

namespace vr::engine {

struct TelemetryGuard {
  double values[base::kValueSlots] = {};
  double timeFrame = 0;
  double gameTimeStep = 0;
  double gameTime = 0;
  // One log line per game connection; cleared when a game is connected.
  bool reported = false;
};

// What holdNonFinite found: the first field (in record order) that was not
// finite this tick, or none.
struct NonFinite {
  bool any = false;
  const char* field = "";  // channel name, or "timeFrame" / "gameTimeStep" / "gameTime"
  int slot = -1;           // value slot, or -1 for a time field
};

// Replaces each non-finite field of `data` by the guard's last finite value
// and remembers the finite ones.
NonFinite holdNonFinite(TelemetryGuard& guard, base::GameData& data);

// The log line for a game whose telemetry went non-finite.
std::string nonFiniteMessage(const char* gameName, const NonFinite& found);

}  // namespace vr::engine
