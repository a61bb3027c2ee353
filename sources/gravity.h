#pragma once
// Splitting gravity out of, or into, the three accelerations. Every reader
// runs one of the two forms after it has written the angles of the current
// update; which one depends on what its game delivers (with or without
// gravity). Pure arithmetic, called on the game-source thread.
#include <cmath>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr double kGravity = 9.80665;
inline constexpr double kDegToRad = 3.14159265358979 / 180.0;

// Gravity components from pitch_position and roll_position (degrees).
inline void computeGravity(base::GameData& d) {
  using namespace base;
  const double theta = d.values[pitch_position] * kDegToRad;
  const double phi = d.values[roll_position] * kDegToRad;
  d.values[longitu_gravi] = kGravity * std::sin(theta);
  d.values[lateral_gravi] = kGravity * std::cos(theta) * std::sin(phi);
  d.values[vertica_gravi] = kGravity * std::cos(theta) * std::cos(phi);
}

// Adding form: the game gives accelerations without gravity;
// *_accel_g = *_gravi + *_accel.
inline void addGravity(base::GameData& d) {
  using namespace base;
  computeGravity(d);
  d.values[lateral_accel_g] = d.values[lateral_gravi] + d.values[lateral_accel];
  d.values[longitu_accel_g] = d.values[longitu_gravi] + d.values[longitu_accel];
  d.values[vertica_accel_g] = d.values[vertica_gravi] + d.values[vertica_accel];
}

// Removing form: the game gives accelerations including gravity;
// *_accel = *_accel_g - *_gravi.
inline void removeGravity(base::GameData& d) {
  using namespace base;
  computeGravity(d);
  d.values[lateral_accel] = d.values[lateral_accel_g] - d.values[lateral_gravi];
  d.values[longitu_accel] = d.values[longitu_accel_g] - d.values[longitu_gravi];
  d.values[vertica_accel] = d.values[vertica_accel_g] - d.values[vertica_gravi];
}

// For games that send what an accelerometer in the vehicle reads (gravity
// felt as a push upwards): the lateral channel with gravity for a reading
// `feltRight` along the engine's lateral axis, after computeGravity ran on
// this update's angles. Forward and up readings are the channels with
// gravity as they come (g sin(pitch) and g cos(pitch) cos(roll) at rest,
// the split's components), but the split's lateral component g cos(pitch)
// sin(roll) has the opposite sense to the felt one; adding it twice makes
// the removing split leave the vehicle's own acceleration: 0 at rest on any
// slope, the reading itself on level ground.
inline double lateralWithGravityFromFelt(const base::GameData& d, double feltRight) {
  return feltRight + 2.0 * d.values[base::lateral_gravi];
}

}  // namespace vr::sources
