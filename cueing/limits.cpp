/*
 * Stores per-axis bounds in atomics that another thread may be reading. The input setter stores
 * any pair for a clamped axis, while the rig setter stores one only if rigLimitRefusal returns
 * null.
 */
#include "cueing/limits.h"

#include <cmath>

namespace vr::cueing {

void setInputDofLimit(DofLimitTable& limits, unsigned axis, double min, double max) {
  if (axis >= kClampedAxes) return;
  limits[axis].min.store(min);
  limits[axis].max.store(max);
}

const char* rigLimitRefusal(double min, double max) {
  // This has to come first: a NaN makes both comparisons below false and would pass as acceptable.
  if (!std::isfinite(min) || !std::isfinite(max)) return "a limit must be a finite number";
  if (std::fabs(min) > kLargestRigLimit || std::fabs(max) > kLargestRigLimit)
    return "a limit must be within -3.4e38 to 3.4e38 (the frame's single precision)";
  if (min > max) return "the minimum must not be above the maximum";
  return nullptr;
}

RigLimitChange setRigDofLimit(DofLimitTable& limits, int axis, double min, double max) {
  // A negative axis turns into a huge unsigned number, so one comparison covers both ends.
  if (static_cast<unsigned>(axis) >= limits.size()) return RigLimitChange::ignored;
  if (rigLimitRefusal(min, max) != nullptr) return RigLimitChange::refused;
  DofLimit& l = limits[static_cast<unsigned>(axis)];
  const double oldMin = l.min.exchange(min);
  const double oldMax = l.max.exchange(max);
  return oldMin == min && oldMax == max ? RigLimitChange::unchanged : RigLimitChange::changed;
}

}  // namespace vr::cueing
