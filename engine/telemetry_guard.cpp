#include "engine/telemetry_guard.h"

#include <cmath>

namespace vr::engine {

namespace {

// Keeps a finite value (and remembers it) or puts the last finite one back.
bool hold(double& value, double& last) {
  if (std::isfinite(value)) {
    last = value;
    return false;
  }
  value = last;
  return true;
}

}  // namespace

NonFinite holdNonFinite(TelemetryGuard& g, base::GameData& d) {
  NonFinite found;
  auto note = [&found](const char* field, int slot) {
    if (found.any) return;
    found = {true, field, slot};
  };
  if (hold(d.timeFrame, g.timeFrame)) note("timeFrame", -1);
  if (hold(d.gameTimeStep, g.gameTimeStep)) note("gameTimeStep", -1);
  if (hold(d.gameTime, g.gameTime)) note("gameTime", -1);
  for (int k = 0; k < base::kValueSlots; ++k) {
    if (!hold(d.values[k], g.values[k])) continue;
    // Channel k is named by entry k - 1; slot 0 and the belt sum have none.
    const char* name = k >= 1 ? base::channelNames[k - 1] : "";
    note(*name ? name : "unnamed", k);
  }
  return found;
}

std::string nonFiniteMessage(const char* gameName, const NonFinite& f) {
  std::string where =
      f.slot >= 0 ? "slot " + std::to_string(f.slot) + " (" + f.field + ")" : f.field;
  return std::string("Telemetry of ") + gameName + " is not a finite number in " + where +
         "; such values keep their last finite value and the rig holds";
}

}  // namespace vr::engine
