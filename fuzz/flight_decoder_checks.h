#pragma once
// What must hold after any input to a flight decoder: a rejected input
// leaves the record as it was; an accepted one ends with the gravity
// split, so every *_accel_g is its *_accel plus its gravity component
// wherever the numbers are finite.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "base/game_data.h"

namespace vr::fuzzing {

inline void check(bool ok) {
  if (!ok) std::abort();
}

inline void checkUnchanged(const base::GameData& before, const base::GameData& after) {
  check(std::memcmp(&before, &after, sizeof before) == 0);
}

inline void checkGravitySplit(const base::GameData& d) {
  using namespace base;
  const int groups[3][3] = {{lateral_accel, lateral_gravi, lateral_accel_g},
                            {longitu_accel, longitu_gravi, longitu_accel_g},
                            {vertica_accel, vertica_gravi, vertica_accel_g}};
  for (const auto& g : groups) {
    const double a = d.values[g[0]], gr = d.values[g[1]], ag = d.values[g[2]];
    if (std::isfinite(a) && std::isfinite(gr) && std::isfinite(ag) && std::fabs(ag) < 1e300 &&
        std::fabs(a) < 1e300)
      check(std::fabs(ag - (a + gr)) <= 1e-9 * (1 + std::fabs(ag) + std::fabs(a)));
    if (std::isfinite(d.values[pitch_position]) && std::isfinite(d.values[roll_position]))
      check(std::fabs(gr) <= 9.80665 + 1e-9);
  }
}

}  // namespace vr::fuzzing
