#pragma once
// Checks the decoder tests share: a record whose slots all start at a
// marker, so a test sees which channels a decoder wrote and which it left,
// and the gravity split as every reader leaves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "base/game_data.h"
#include "sources/gravity.h"

namespace vr::sources::testing {

inline constexpr double kMarker = 777.0;

// A record whose every value slot holds the marker.
inline base::GameData markedData() {
  base::GameData d;
  for (double& v : d.values) v = kMarker;
  return d;
}

// The same with the time frame marked too, for the decoders that must leave
// it to their reader.
inline base::GameData markedDataWithTimeFrame() {
  base::GameData d = markedData();
  d.timeFrame = kMarker;
  return d;
}

struct Expect {
  int slot;
  double value;
};

// Slots named in `expected` hold their value (`tolerance` relative, or
// absolute below 1); every other channel slot outside `alsoWritten` still
// holds the marker.
inline void checkChannelsWithin(const base::GameData& d, const std::vector<Expect>& expected,
                                const std::vector<int>& alsoWritten, double tolerance) {
  std::vector<bool> named(base::kValueSlots, false);
  for (const Expect& e : expected) {
    named[e.slot] = true;
    EXPECT_NEAR(d.values[e.slot], e.value, tolerance * std::max(1.0, std::fabs(e.value)))
        << base::channelNames[e.slot - 1];
  }
  for (int s : alsoWritten) named[s] = true;
  for (int s = 1; s <= 41; ++s)
    if (!named[s]) {
      EXPECT_EQ(d.values[s], kMarker) << base::channelNames[s - 1] << " was written";
    }
}

// The gravity components for the record's angles, and every *_accel_g equal
// to its *_accel plus its component (true after either form of the split).
inline void checkGravity(const base::GameData& d) {
  using namespace base;
  const double th = d.values[pitch_position] * kDegToRad, ph = d.values[roll_position] * kDegToRad;
  EXPECT_NEAR(d.values[longitu_gravi], kGravity * std::sin(th), 1e-9);
  EXPECT_NEAR(d.values[lateral_gravi], kGravity * std::cos(th) * std::sin(ph), 1e-9);
  EXPECT_NEAR(d.values[vertica_gravi], kGravity * std::cos(th) * std::cos(ph), 1e-9);
  for (auto [a, g, ag] : {std::tuple{lateral_accel, lateral_gravi, lateral_accel_g},
                          std::tuple{longitu_accel, longitu_gravi, longitu_accel_g},
                          std::tuple{vertica_accel, vertica_gravi, vertica_accel_g}})
    EXPECT_NEAR(d.values[ag], d.values[a] + d.values[g], 1e-9) << channelNames[ag - 1];
}

}  // namespace vr::sources::testing
