// The NoLimits 2 reply decoder: framing checks, orientation, the gravity
// in the car's frame, the derived rates and speeds, and a recorded ride
// (replies rebuilt from the rows a published decoder wrote out).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/gravity.h"
#include "sources/nolimits2_decoder.h"
#include "sources/testing/nl2_replies.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

constexpr double kRadToDeg = 57.29577951308232;

using testing::Fields;
using testing::reply;

bool decode(const Bytes& b, Nl2Motion& m, GameData& d) {
  return decodeNl2Reply({b.data(), b.size()}, m, d);
}

// Rotation of `angle` radians about axis 0 (x), 1 (y) or 2 (z).
Fields rotated(int axis, double angle, std::int32_t frame) {
  Fields f;
  f.frame = frame;
  f.q[0] = f.q[1] = f.q[2] = 0;
  f.q[axis] = static_cast<float>(std::sin(angle / 2));
  f.q[3] = static_cast<float>(std::cos(angle / 2));
  return f;
}

TEST(NoLimits2Decoder, IdentityAtRestIsLevelWithGravityStraightDown) {
  Nl2Motion m;
  GameData d;
  d.timeFrame = 10;
  Fields f;
  f.frame = 42;
  f.speed = 3.5f;
  ASSERT_TRUE(decode(reply(f), m, d));
  const double* v = d.values;
  EXPECT_EQ(v[ldg_gear], 42.0);
  EXPECT_EQ(v[speed], 3.5);
  EXPECT_EQ(m.lastFrame, 42);
  for (int s : {roll_position, pitch_position, yaw_position, longitu_gravi, lateral_gravi,
                lateral_accel, longitu_accel, vertica_accel, lateral_accel_g, longitu_accel_g})
    EXPECT_NEAR(v[s], 0.0, 1e-12) << channelNames[s - 1];
  EXPECT_NEAR(v[vertica_gravi], kGravity, 1e-12);
  EXPECT_NEAR(v[vertica_accel_g], kGravity, 1e-12);
  // No previous orientation yet: no rotation to measure, the rates stay 0
  // rather than turning into NaN for good.
  EXPECT_EQ(v[fr_lft_susp_pos], 0.0);
  for (int s : {roll_speed, pitch_speed, yaw_speed}) EXPECT_EQ(v[s], 0.0);
  for (double r : m.rate) EXPECT_EQ(r, 0.0);
}

TEST(NoLimits2Decoder, RepliesThatAreNoNewFrameChangeNothing) {
  Nl2Motion seeded;
  GameData base;
  base.timeFrame = 10;
  ASSERT_TRUE(decode(reply(Fields{}), seeded, base));  // frame 1 taken
  struct Case {
    const char* what;
    Bytes bytes;
  };
  Fields repeated;  // frame 1 again
  Fields idle;
  idle.frame = 2;
  idle.state = 0;
  Bytes wrongType = reply(Fields{.frame = 3});
  wrongType[2] = 5;
  Bytes noTail = reply(Fields{.frame = 3});
  noTail[85] = 'X';
  Bytes noHead = reply(Fields{.frame = 3});
  noHead[0] = 'M';
  Bytes cut = reply(Fields{.frame = 3});
  cut.resize(85);
  const Case cases[] = {{"the same frame again", reply(repeated)},
                        {"state 0: no telemetry", reply(idle)},
                        {"type 5", wrongType},
                        {"no 'L' at 85", noTail},
                        {"no 'N' at 0", noHead},
                        {"85 bytes", cut},
                        {"2 bytes", Bytes{'N', 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Nl2Motion m = seeded;
    GameData d = base;
    EXPECT_FALSE(decode(c.bytes, m, d));
    EXPECT_EQ(std::memcmp(&d, &base, sizeof d), 0);
    EXPECT_EQ(std::memcmp(&m, &seeded, sizeof m), 0);
  }
  Nl2Motion fresh;
  GameData d;
  EXPECT_FALSE(decode(reply(Fields{.frame = 0}), fresh, d)) << "frame 0 equals the start value";
  EXPECT_TRUE(decode(reply(Fields{.frame = 2}), seeded, base)) << "a new frame after them";
}

TEST(NoLimits2Decoder, SteadyRotationSettlesAtTheFiltersFixedPoint) {
  const int channel[3] = {pitch_speed, yaw_speed, roll_speed};  // about x, y (up), z
  const double settled = 0.9702 / 0.9902;                       // rad/s for a raw 1 rad/s
  for (int axis = 0; axis < 3; ++axis) {
    SCOPED_TRACE(axis);
    Nl2Motion m;
    GameData d;
    d.timeFrame = 10;
    // From -0.5 to +0.5 rad, where each angle turns with its own axis
    // (past 90 degrees of roll the heading and pitch flip and roll runs back).
    for (int k = 0; k < 100; ++k)
      ASSERT_TRUE(decode(reply(rotated(axis, 0.01 * k - 0.5, k + 1)), m, d));
    EXPECT_NEAR(d.values[fr_lft_susp_pos], 0.01, 1e-5);
    EXPECT_NEAR(m.rate[axis], settled, 1e-3);
    EXPECT_NEAR(d.values[channel[axis]], settled * kRadToDeg, 0.06);  // about 56.1 deg/s
    for (int other = 0; other < 3; ++other)
      if (other != axis) {
        EXPECT_NEAR(m.rate[other], 0.0, 1e-3);
      }

    // A jump of more than 45 degrees, then a step of almost nothing, keep
    // the rates as they were.
    const double before = m.rate[axis];
    ASSERT_TRUE(decode(reply(rotated(axis, 0.01 * 99 - 0.5 + 0.9, 1000)), m, d));
    EXPECT_NEAR(d.values[fr_lft_susp_pos], 0.9, 1e-5);
    EXPECT_EQ(m.rate[axis], before);
    ASSERT_TRUE(decode(reply(rotated(axis, 0.01 * 99 - 0.5 + 0.9, 1001)), m, d));
    EXPECT_EQ(m.rate[axis], before);
  }
}

// The filters live as long as the engine: a quaternion without length or a
// NaN in the reply must not get into them, or every later frame would read
// NaN.
TEST(NoLimits2Decoder, NothingThatIsNotANumberEntersTheFilters) {
  Nl2Motion m;
  GameData d;
  d.timeFrame = 10;
  Fields moving = rotated(2, 0.0, 1);
  moving.g[2] = 0.3f;
  ASSERT_TRUE(decode(reply(moving), m, d));
  moving = rotated(2, 0.01, 2);
  moving.g[2] = 0.3f;
  ASSERT_TRUE(decode(reply(moving), m, d));
  const Nl2Motion before = m;
  ASSERT_GT(m.rate[2], 0.0);
  ASSERT_GT(m.storedSpeed[1], 0.0);
  Fields zero = rotated(2, 0.0, 3);
  zero.q[3] = 0;
  Fields nanQ = rotated(2, 0.0, 5);
  nanQ.q[0] = std::nanf("");
  Fields nanG = rotated(2, 0.01, 7);
  nanG.g[0] = nanG.g[1] = nanG.g[2] = std::nanf("");
  for (const Fields* f : {&zero, &nanQ, &nanG}) {
    SCOPED_TRACE(f->frame);
    const Nl2Motion prior = m;
    ASSERT_TRUE(decode(reply(*f), m, d));
    if (f != &nanG) {
      EXPECT_EQ(m.rate[2], before.rate[2]);
      EXPECT_EQ(d.values[fr_lft_susp_pos], 0.0);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(std::isfinite(m.rate[i]));
      if (f == &nanG) {
        EXPECT_EQ(m.storedSpeed[i], prior.storedSpeed[i]);
        EXPECT_EQ(m.filteredAccel[i], prior.filteredAccel[i]);
      }
    }
    if (f != &nanG) {
      ASSERT_TRUE(decode(reply(rotated(2, 0.02, f->frame + 1)), m, d));  // from nothing again
    }
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(std::isfinite(m.rate[i]) && std::isfinite(m.filteredAccel[i]) &&
                  std::isfinite(m.storedSpeed[i]));
  }
}

TEST(NoLimits2Decoder, SpeedsIntegrateAndDecayToRestAfterFiftyOneQuietFrames) {
  Nl2Motion m;
  GameData d;
  d.timeFrame = 10;
  // 0.5 g to the left for 20 frames of 10 ms: the lateral speed grows.
  Fields push;
  push.g[0] = -0.5f;
  for (int k = 1; k <= 20; ++k) {
    push.frame = k;
    ASSERT_TRUE(decode(reply(push), m, d));
  }
  EXPECT_GT(d.values[lateral_speed], 0.1);
  EXPECT_EQ(m.quietCount[0], 0);

  m = Nl2Motion{};
  m.lastFrame = 100;
  for (double& s : m.storedSpeed) s = 0.05;
  for (int k = 1; k <= 51; ++k) {
    ASSERT_TRUE(decode(reply(Fields{.frame = 100 + k}), m, d));
    const double expected = k <= 50 ? 0.05 * std::pow(0.999, k - 1) : 0.0;
    for (int s : {lateral_speed, longitu_speed, vertica_speed})
      ASSERT_NEAR(d.values[s], expected, 1e-12) << "frame " << k << " " << channelNames[s - 1];
  }
  for (double s : m.storedSpeed) EXPECT_EQ(s, 0.0);
}

// One recorded ride: the station, the launch, a straight lift hill at a
// constant 2.22 m/s (rows 144..484) and the circuit. On the lift hill the
// g-forces are gravity alone, so the accelerations without gravity must
// vanish and the pitch be the hill's 28 degrees.
TEST(NoLimits2Decoder, RecordedRideLiftHillShowsOnlyGravity) {
  std::ifstream in(std::string(VR_TESTDATA_DIR) + "/nl2_py_nl2telemetry/py_nl2telemetry_view.csv");
  ASSERT_TRUE(in.good());
  std::string line;
  std::getline(in, line);  // column names
  Nl2Motion m;
  GameData d;
  d.timeFrame = 16.7;
  int rows = 0;
  while (std::getline(in, line)) {
    double col[12];
    const char* p = line.c_str();
    for (double& c : col) {
      char* end;
      c = std::strtod(p, &end);
      p = *end == ',' ? end + 1 : end;
    }
    const int row = static_cast<int>(col[0]);
    Fields f;
    f.frame = row + 1;
    for (int i = 0; i < 3; ++i) f.position[i] = static_cast<float>(col[1 + i]);
    for (int i = 0; i < 4; ++i) f.q[i] = static_cast<float>(col[4 + i]);
    f.speed = static_cast<float>(col[8]);
    for (int i = 0; i < 3; ++i) f.g[i] = static_cast<float>(col[9 + i]);
    ASSERT_TRUE(decode(reply(f), m, d)) << row;
    ++rows;
    EXPECT_EQ(d.values[ldg_gear], row + 1);
    EXPECT_EQ(d.values[speed], f.speed);
    for (int s = 1; s <= 41; ++s) ASSERT_TRUE(std::isfinite(d.values[s])) << row << " " << s;
    if (row >= 144 && row <= 484) {
      SCOPED_TRACE(row);
      EXPECT_NEAR(d.values[lateral_accel], 0.0, 0.2);
      EXPECT_NEAR(d.values[longitu_accel], 0.0, 0.2);
      EXPECT_NEAR(d.values[vertica_accel], 0.0, 0.2);
      EXPECT_NEAR(d.values[pitch_position], 28.04, 0.05);
      EXPECT_NEAR(d.values[longitu_gravi], kGravity * std::sin(28.04 / kRadToDeg), 0.01);
    }
  }
  EXPECT_EQ(rows, 1438);
}

}  // namespace
}  // namespace vr::sources
