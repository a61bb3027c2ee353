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

}  // namespace vr::sources
