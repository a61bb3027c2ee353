// DiRT Rally 2's standard 264-byte output against real recordings: the 20
// packets rebuilt from a logged stage (with the logged values beside them)
// and the motion fields of one real datagram of a car standing still; then
// the rate rules on datagrams built from the layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/decode_util.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/gravity.h"
#include "sources/testing/decoder_checks.h"
#include "sources/testing/recorded_files.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;
using testing::markedData;
namespace off = dr2_standard;

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

void putF32(Bytes& b, std::size_t at, double value) {
  const float f = static_cast<float>(value);
  std::memcpy(b.data() + at, &f, 4);
}

struct Vec {
  double x, y, z;
};
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// What the decoder must deliver for any upright car, whatever the formulas:
// the gravity components are gravity's reaction along the car's lateral,
// forward and up axes (the world's y component of each), and the speeds are
// the world velocity along the same axes.
void checkAgainstAxes(const GameData& d, Vec lateral, Vec forward, Vec velocity) {
  const Vec up = cross(lateral, forward);
  EXPECT_NEAR(d.values[lateral_gravi], kGravity * lateral.y, 1e-5);
  EXPECT_NEAR(d.values[longitu_gravi], kGravity * forward.y, 1e-5);
  EXPECT_NEAR(d.values[vertica_gravi], kGravity * up.y, 1e-5);
  EXPECT_NEAR(d.values[lateral_speed], dot(velocity, lateral), 1e-5);
  EXPECT_NEAR(d.values[longitu_speed], dot(velocity, forward), 1e-5);
  EXPECT_NEAR(d.values[vertica_speed], dot(velocity, up), 1e-5);
  testing::checkGravity(d);
}

TEST(DirtRally2StandardDecoder, LoggedStageMatchesTheLoggedValues) {
  const Bytes all = testing::readTestdata("dr2_logger/dr2_reconstructed_20pkts_264B.bin");
  const std::string json = testing::readTestdataText("dr2_logger/dr2_reconstructed_20pkts.json");
  ASSERT_EQ(all.size(), 20u * kDirtRally2StandardLength);
  const auto field = [&](const char* key) {
    auto v = testing::jsonNumbers(json, key);
    EXPECT_EQ(v.size(), 20u) << key;
    v.resize(20);
    return v;
  };
  const auto runTime = field("run_time"), speedMs = field("speed_ms"), rpm10 = field("rpm_div10");
  const auto vx = field("vel_x"), vy = field("vel_y"), vz = field("vel_z");
  const auto rx = field("roll_x"), ry = field("roll_y"), rz = field("roll_z");
  const auto px = field("pitch_x"), py = field("pitch_y"), pz = field("pitch_z");
  const auto gLat = field("g_force_lat"), gLon = field("g_force_lon");
  const auto suspRl = field("susp_rl"), suspFr = field("susp_fr");

  GameData d = markedData(), previous;
  d.gameTime = runTime[0];
  double lastYaw = 0;
  int turningAgreements = 0;
  for (std::size_t k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    // Datagrams reach the reader at the game's pace: the time frame is the
    // logged clock's step (0 for the first, which has no predecessor).
    const double dt = k == 0 ? 0 : runTime[k] - runTime[k - 1];
    d.timeFrame = dt * 1000.0;
    const Bytes packet(all.begin() + 264 * k, all.begin() + 264 * (k + 1));
    ASSERT_TRUE(decodeDirtRally2Standard(span(packet), d, previous));

    const Vec lateral{rx[k], ry[k], rz[k]}, forward{px[k], py[k], pz[k]};
    checkAgainstAxes(d, lateral, forward, {vx[k], vy[k], vz[k]});
    // The car frame is orthonormal: the projected speeds keep the length.
    EXPECT_NEAR(
        std::hypot(d.values[lateral_speed], d.values[longitu_speed], d.values[vertica_speed]),
        speedMs[k], 2e-3 * speedMs[k]);
    EXPECT_NEAR(d.values[lateral_accel], -kGravity * gLat[k], 1e-9);
    EXPECT_NEAR(d.values[longitu_accel], kGravity * gLon[k], 1e-9);
    EXPECT_NEAR(d.values[speed], speedMs[k], 1e-9);
    EXPECT_NEAR(d.values[rpm], 10 * rpm10[k], 1e-6);
    EXPECT_EQ(d.values[re_lft_susp_pos], suspRl[k]);
    EXPECT_EQ(d.values[fr_rgt_susp_pos], suspFr[k]);
    EXPECT_DOUBLE_EQ(d.gameTime, runTime[k]);
    EXPECT_NEAR(d.gameTimeStep, dt * 1000.0, 1e-6);

    // Heading of the forward axis in the world's ground plane; the yaw
    // rate is its step over the clock's step (none yet for the first).
    const double heading = -std::atan2(forward.x, forward.z) * kRadToDeg;
    EXPECT_NEAR(d.values[yaw_position], heading, 1e-6);
    if (k == 0) {
      EXPECT_EQ(d.values[yaw_speed], 0.0);
      EXPECT_EQ(d.values[vertica_accel], 0.0);
    } else {
      EXPECT_NEAR(d.values[yaw_speed], (heading - lastYaw) / dt,
                  1e-6 * std::fabs(heading - lastYaw) / dt + 1e-6);
      // The car is turning towards its negative lateral side on this part
      // of the stage: yaw falls while the lateral acceleration is
      // negative, so yaw rate and lateral acceleration share their sign.
      if (std::fabs(d.values[lateral_accel]) > 3)
        turningAgreements += (d.values[yaw_speed] < 0) == (d.values[lateral_accel] < 0);
    }
    lastYaw = heading;
  }
  EXPECT_GE(turningAgreements, 17);
}

// The standing car, built from the motion fields of a real datagram: no
// acceleration and no speed to speak of, 1 g through the seat, and a
// longitudinal g-force (0.0009 g) far below the slope's share of gravity
// (sin(pitch) = -0.051): the game's g-forces leave gravity out, so the
// adding split is the right one.
TEST(DirtRally2StandardDecoder, StandingCarFeelsOnlyGravity) {
  int fields = 0;
  const Bytes b = testing::datagramFromFields("dr2_standing/standing_idle.txt",
                                              kDirtRally2StandardLength, fields);
  ASSERT_EQ(fields, 18);
  const auto f = [&](std::size_t at) { return static_cast<double>(loadF32(span(b), at)); };

  GameData d = markedData(), previous;
  d.timeFrame = 1000;  // the first datagram after connecting: no rates
  ASSERT_TRUE(decodeDirtRally2Standard(span(b), d, previous));
  checkAgainstAxes(d, {f(44), f(48), f(52)}, {f(56), f(60), f(64)}, {f(32), f(36), f(40)});
  EXPECT_NEAR(d.values[pitch_position], -2.92, 0.01);
  EXPECT_NEAR(d.values[roll_position], 0.69, 0.01);
  for (int s : {lateral_accel, longitu_accel, vertica_accel, lateral_speed, longitu_speed,
                vertica_speed, yaw_speed, roll_speed, pitch_speed})
    EXPECT_NEAR(d.values[s], 0.0, 0.11) << channelNames[s - 1];
  EXPECT_LT(std::fabs(f(off::kGForceLongitudinal)),
            0.05 * std::fabs(std::sin(d.values[pitch_position] / kRadToDeg)));
  EXPECT_NEAR(d.values[vertica_accel_g], kGravity, 0.02);
  EXPECT_NEAR(d.values[rpm], 1151.9, 0.1);  // idle
  EXPECT_NEAR(d.gameTime, 23.186, 1e-3);
}

// A datagram for yaw `yawDeg` (as reported), level, with vertical speed
// `climb` m/s.
Bytes levelDatagram(double yawDeg, double climb = 0) {
  Bytes b(kDirtRally2StandardLength, 0);
  const double psi = -yawDeg / kRadToDeg;
  // forward (sin psi, 0, cos psi); lateral chosen so lateral x forward = +y
  putF32(b, off::kPitchVector, std::sin(psi));
  putF32(b, off::kPitchVector + 8, std::cos(psi));
  putF32(b, off::kRollVector, -std::cos(psi));
  putF32(b, off::kRollVector + 8, std::sin(psi));
  putF32(b, off::kVelocity + 4, climb);
  return b;
}

TEST(DirtRally2StandardDecoder, RatesWrapCountLongStepsAsTwentyMsAndStopAfterAGap) {
  struct Case {
    const char* what;
    double from, to, timeFrameMs, yawRate, climbFrom, climbTo, verticalAccel;
  };
  const Case cases[] = {
      {"across the half turn", 179, -179, 20, 100, 0, 0, 0},
      {"back across it", -179, 179, 20, -100, 0, 0, 0},
      {"10 ms step", 10, 11, 10, 100, 0, 0.5, 50},
      {"30 ms is not longer than 30 ms", 10, 11, 30, 1 / 0.03, 0, 0.3, 10},
      {"50 ms counts as 20 ms", 10, 11, 50, 50, 0, 0.5, 25},
      {"a pause: no rates", 10, 40, 600, 0, 0, 3, 0},
      {"no time passed: no rates", 10, 11, 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d, previous;
    d.timeFrame = 20;
    ASSERT_TRUE(decodeDirtRally2Standard(span(levelDatagram(c.from, c.climbFrom)), d, previous));
    d.timeFrame = c.timeFrameMs;
    ASSERT_TRUE(decodeDirtRally2Standard(span(levelDatagram(c.to, c.climbTo)), d, previous));
    EXPECT_NEAR(d.values[yaw_position], c.to, 1e-4);
    EXPECT_NEAR(d.values[yaw_speed], c.yawRate, 1e-3 * std::fabs(c.yawRate) + 1e-9);
    EXPECT_NEAR(d.values[vertica_accel], c.verticalAccel, 1e-4 * std::fabs(c.verticalAccel) + 1e-6);
    EXPECT_EQ(d.values[roll_speed], 0.0);
    EXPECT_EQ(d.values[pitch_speed], 0.0);
    EXPECT_EQ(previous.values[yaw_position], d.values[yaw_position]);
  }
}

// Only the 264-byte kind goes through this decoder; the 96-byte one stays
// with its own, and nothing else is touched.
TEST(DirtRally2StandardDecoder, OtherLengthsChangeNothing) {
  for (std::size_t n : {std::size_t{0}, std::size_t{96}, std::size_t{263}, std::size_t{265}}) {
    Bytes b = levelDatagram(30);
    b.resize(n);
    GameData d = markedData(), previous = markedData();
    EXPECT_FALSE(decodeDirtRally2Standard(span(b), d, previous)) << n;
    testing::checkChannelsWithin(d, {}, {}, 0);
    testing::checkChannelsWithin(previous, {}, {}, 0);
  }
}

// A car pointing straight up, its forward vector a hair longer than 1 in
// floats, and a car on its roof keep finite, sensible angles.
TEST(DirtRally2StandardDecoder, UpsideDownAndOverlongVectorsStayFinite) {
  Bytes b(kDirtRally2StandardLength, 0);
  putF32(b, off::kPitchVector + 4, 1.0000001);  // nose straight up, a hair past 1
  putF32(b, off::kRollVector, 1);
  GameData d, previous;
  d.timeFrame = 16;
  ASSERT_TRUE(decodeDirtRally2Standard(span(b), d, previous));
  EXPECT_NEAR(d.values[pitch_position], 90, 1e-3);
  for (int s = 1; s <= 41; ++s) EXPECT_TRUE(std::isfinite(d.values[s])) << channelNames[s - 1];

  Bytes flipped = levelDatagram(0);
  putF32(flipped, off::kRollVector, 1);  // lateral x forward now points down
  ASSERT_TRUE(decodeDirtRally2Standard(span(flipped), d, previous));
  EXPECT_NEAR(std::fabs(d.values[roll_position]), 180, 1e-4);
  EXPECT_NEAR(d.values[vertica_gravi], -kGravity, 1e-6);
}

}  // namespace
}  // namespace vr::sources
