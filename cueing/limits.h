#pragma once
// Per-axis (min, max) tables the host sets while the game-source thread reads
// them: the input limits clamp the channel value of axes 0-7 before their
// filter, the rig limits bound the six rig axes of the controller frame.
// Each bound is its own atomic double, so a host write is seen by the tick
// within one tick; a reader may pair a new min with the previous max for one
// tick, which is harmless for a clamp.
#include <array>
#include <atomic>

#include "base/game_data.h"

namespace vr::cueing {

struct DofLimit {
  std::atomic<double> min{0.0};
  std::atomic<double> max{0.0};
};

using DofLimitTable = std::array<DofLimit, base::kAxes>;

// Axes whose input is clamped by the input limits: sway to longitudinalTilt.
inline constexpr unsigned kClampedAxes = base::axisIndex(base::Axis::longitudinalTilt) + 1;

// Host threads. Axes 0-7 only; every other axis is ignored (its input is never
// clamped, so storing it would change nothing).
void setInputDofLimit(DofLimitTable& limits, unsigned axis, double min, double max);

// The largest rig limit a controller frame can carry: its axes are single
// precision, and a bound past this would turn into an infinity there and
// bound nothing.
inline constexpr double kLargestRigLimit = 3.4e38;

// Why (min, max) cannot be a rig limit, or null when it can: a NaN, an
// infinity or a bound past kLargestRigLimit, or min above max (crossed
// bounds would pin the axis at min).
const char* rigLimitRefusal(double min, double max);

// What setRigDofLimit did.
enum class RigLimitChange { unchanged, changed, refused, ignored };

// Host threads. Axes 0-22 (the argument compared as unsigned); others
// ignored. A pair rigLimitRefusal refuses is not stored (the axis keeps
// its limit); storing the pair it already has reports unchanged.
RigLimitChange setRigDofLimit(DofLimitTable& limits, int axis, double min, double max);

// Clamp as the cue computation applies it: below lo gives lo, otherwise the
// value is capped at hi (so with crossed bounds an input above lo gives hi).
inline double clampToLimit(double v, double lo, double hi) {
  if (lo > v) return lo;
  return v < hi ? v : hi;  // std::min(hi, v): a NaN input yields hi
}

}  // namespace vr::cueing
