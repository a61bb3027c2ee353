#include "cueing/limits.h"

namespace vr::cueing {

void setInputDofLimit(DofLimitTable& limits, unsigned axis, double min, double max) {
  if (axis >= kClampedAxes) return;
  limits[axis].min.store(min);
  limits[axis].max.store(max);
}

void setRigDofLimit(DofLimitTable& limits, int axis, double min, double max) {
  if (static_cast<unsigned>(axis) >= limits.size()) return;
  limits[static_cast<unsigned>(axis)].min.store(min);
  limits[static_cast<unsigned>(axis)].max.store(max);
}

}  // namespace vr::cueing
