// IL-2's motion-device packets and RBR's telemetry datagrams, built from
// the games' layouts (no captures exist) with values whose physics is
// known: standing still, on the level and on a slope, the split leaves no
// acceleration; in a steady turn the rates have the turn's signs. The same
// scenes read the other way (IL-2's axis order swapped, RBR's
// accelerations taken as g) break that physics, which is how the order and
// the units were settled. Bad input changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "base/game_data.h"
#include "sources/gravity.h"
#include "sources/il2_decoder.h"
#include "sources/rbr_decoder.h"
#include "sources/testing/decoder_checks.h"
#include "sources/testing/motion_packets.h"

namespace vr::sources {
namespace {

using namespace base;
using testing::Il2Fields;
using testing::markedData;
using testing::Packet;
using testing::RbrFields;

constexpr double kRad = 3.14159265358979 / 180.0;

std::span<const std::uint8_t> span(const Packet& p) { return {p.data(), p.size()}; }

void expectUnchanged(const GameData& before, const GameData& after) {
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// ---- IL-2 ----

// Standing on its wheels: nose up `pitch`, right wing down `roll` (deg),
// what the aircraft's accelerometer feels along x (forward), y (up), z
// (right). `swapped` puts them in the other circulating order, x = sway.
Il2Fields il2Standing(double pitch, double roll, bool swapped = false) {
  Il2Fields f;
  f.yaw = 0.7;
  f.pitch = pitch * kRad;
  f.roll = roll * kRad;
  const double fwd = kGravity * std::sin(f.pitch),
               up = kGravity * std::cos(f.pitch) * std::cos(f.roll),
               right = -kGravity * std::cos(f.pitch) * std::sin(f.roll);
  f.accel[0] = swapped ? right : fwd;
  f.accel[1] = up;
  f.accel[2] = swapped ? fwd : right;
  return f;
}

TEST(Il2Decoder, StandingStillLeavesNoAccelerationOnlyInTheBodyFramesOrder) {
  struct Case {
    const char* what;
    double pitch, roll;
  };
  for (const Case& c : {Case{"level", 0, 0}, Case{"taildragger on its wheels", 11, 0},
                        Case{"on a sloping field", 9, -4}}) {
    SCOPED_TRACE(c.what);
    GameData d = markedData();
    ASSERT_TRUE(decodeIl2(span(testing::il2Packet(il2Standing(c.pitch, c.roll))), d));
    testing::checkGravity(d);
    EXPECT_NEAR(d.values[pitch_position], c.pitch, 1e-4);
    EXPECT_NEAR(d.values[roll_position], c.roll, 1e-4);
    EXPECT_NEAR(d.values[yaw_position], -0.7 / kRad, 1e-4) << "+ a right turn";
    for (int s : {lateral_accel, longitu_accel, vertica_accel})
      EXPECT_NEAR(d.values[s], 0.0, 1e-5) << channelNames[s - 1];
    EXPECT_NEAR(d.values[vertica_accel_g], d.values[vertica_gravi], 1e-5);
  }
  // x taken as sway: the taildragger would feel 1.9 m/s^2 sideways with its
  // wings level, and none along the fuselage that gravity pulls on.
  GameData d;
  ASSERT_TRUE(decodeIl2(span(testing::il2Packet(il2Standing(11, 0, true))), d));
  EXPECT_NEAR(d.values[lateral_accel], kGravity * std::sin(11 * kRad), 1e-4);
  EXPECT_NEAR(d.values[longitu_accel], -kGravity * std::sin(11 * kRad), 1e-4);
}

// A steady, coordinated right turn at `bank` degrees and `speed` m/s: the
// bank holds, the heading turns at g tan(bank) / v, which the body feels
// as a yaw rate of that times cos(bank) (about y up, nose right: negative)
// and a pitch rate of that times sin(bank); the seat carries the whole
// load, g / cos(bank) along y. `swapped`: spin and acceleration in the
// order x = sway.
Packet il2Turn(double seconds, bool swapped = false) {
  const double bank = 30 * kRad, v = 120, turn = kGravity * std::tan(bank) / v;
  Il2Fields f;
  f.tick = 1 + static_cast<std::uint32_t>(seconds * 100);
  f.yaw = 0.2 - turn * seconds;  // the nose moves right
  f.pitch = 2 * kRad;
  f.roll = bank;
  const double roll = 0, yaw = -turn * std::cos(bank), pitch = turn * std::sin(bank);
  f.spin[0] = swapped ? pitch : roll;
  f.spin[1] = yaw;
  f.spin[2] = swapped ? roll : pitch;
  f.accel[0] = 0;
  f.accel[1] = kGravity / std::cos(bank);
  f.accel[2] = 0;
  return testing::il2Packet(f);
}

TEST(Il2Decoder, ASteadyRightTurnYawsRightPitchesUpAndHoldsTheBank) {
  GameData before, after;
  ASSERT_TRUE(decodeIl2(span(il2Turn(0)), before));
  ASSERT_TRUE(decodeIl2(span(il2Turn(0.5)), after));
  const double turnDeg = kGravity * std::tan(30 * kRad) / 120 / kRad;
  EXPECT_GT(after.values[yaw_position], before.values[yaw_position]) << "heading turns right";
  EXPECT_NEAR(after.values[yaw_speed], turnDeg * std::cos(30 * kRad), 1e-4);
  EXPECT_NEAR(after.values[pitch_speed], turnDeg * std::sin(30 * kRad), 1e-4);
  EXPECT_NEAR(after.values[roll_speed], 0, 1e-6) << "the bank holds";
  EXPECT_NEAR(after.values[roll_position], 30, 1e-4);
  // The pull towards the turn's centre along the banked wings, and none
  // felt sideways: a coordinated turn.
  EXPECT_NEAR(after.values[lateral_accel], kGravity * std::cos(2 * kRad) * std::sin(30 * kRad),
              1e-3);
  EXPECT_GT(after.values[vertica_accel], 0) << "more than 1 g through the seat";
  // The other order would roll an aircraft whose bank does not change.
  GameData swapped;
  ASSERT_TRUE(decodeIl2(span(il2Turn(0.5, true)), swapped));
  EXPECT_NEAR(swapped.values[roll_speed], turnDeg * std::sin(30 * kRad), 1e-4);
  EXPECT_NEAR(swapped.values[pitch_speed], 0, 1e-6);
}

TEST(Il2Decoder, WrongIdShortOrBrokenPacketsChangeNothing) {
  const Packet good = testing::il2Packet(il2Standing(5, 1));
  std::vector<std::pair<const char*, Packet>> bad = {
      {"43 bytes", testing::il2Packet(il2Standing(5, 1), 43)},
      {"empty", {}},
  };
  Packet wrongId = good;
  wrongId[0] ^= 1;
  bad.push_back({"another id", wrongId});
  Packet otherVersion = good;
  otherVersion[1] = 2;
  bad.push_back({"id of another version", otherVersion});
  for (std::size_t field = 0; field < 9; ++field)
    for (double x :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
      Packet p = good;
      testing::putFloat(p, il2::kYaw + 4 * field, x);
      bad.push_back({"a field not finite", p});
    }
  for (const auto& [what, p] : bad) {
    SCOPED_TRACE(what);
    GameData d = markedData();
    const GameData before = d;
    EXPECT_FALSE(decodeIl2(span(p), d));
    expectUnchanged(before, d);
  }
  GameData d;
  EXPECT_TRUE(decodeIl2(span(testing::il2Packet(il2Standing(5, 1), 48)), d)) << "longer is fine";
}

// ---- Richard Burns Rally ----

// Standing still: nose down `pitch`, right side down `roll` (rad, the
// plug-in's senses), the accelerometer's feel along x forward, y left, z
// up, in m/s^2 (`scale` 1) or in g (`scale` 1 / 9.80665).
RbrFields rbrStanding(double pitch, double roll, double scale = 1) {
  RbrFields f;
  f.pitch = pitch;
  f.roll = roll;
  f.yaw = 1.1;
  f.accel[0] = -kGravity * std::sin(pitch) * scale;
  f.accel[1] = kGravity * std::cos(pitch) * std::sin(roll) * scale;
  f.accel[2] = kGravity * std::cos(pitch) * std::cos(roll) * scale;
  return f;
}

TEST(RbrDecoder, StandingStillLeavesNoAccelerationWithAccelerationsInMetresPerSecondSquared) {
  for (auto [pitch, roll] : {std::pair{0.0, 0.0}, std::pair{0.06, -0.03}, std::pair{-0.1, 0.08}}) {
    SCOPED_TRACE(::testing::Message() << pitch << " " << roll);
    GameData d = markedData();
    std::uint32_t last = 0;
    ASSERT_TRUE(decodeRbr(span(testing::rbrPacket(rbrStanding(pitch, roll))), d, last));
    testing::checkGravity(d);
    EXPECT_NEAR(d.values[pitch_position], -pitch / kRad, 1e-4) << "+ nose up";
    EXPECT_NEAR(d.values[roll_position], roll / kRad, 1e-4);
    for (int s : {lateral_accel, longitu_accel, vertica_accel})
      EXPECT_NEAR(d.values[s], 0.0, 1e-5) << channelNames[s - 1];
    EXPECT_EQ(d.values[speed], 0);
  }
  // Read as g the standing car would fall at 8.8 m/s^2.
  GameData d;
  std::uint32_t last = 0;
  ASSERT_TRUE(decodeRbr(span(testing::rbrPacket(rbrStanding(0, 0, 1 / kGravity))), d, last));
  EXPECT_NEAR(d.values[vertica_accel], 1 - kGravity, 1e-5);
}

TEST(RbrDecoder, ARightHanderAtSpeedGivesTheTurnsSignsAndTheSpeedInMetresPerSecond) {
  // 20 m/s through a right-hander: yawing right (negative about z up),
  // pulled right (negative along y left), leaning out (left side down:
  // negative roll), a little slide to the left.
  RbrFields f;
  f.steps = 5000;
  f.speedKmh =
      3.6 * std::sqrt(20.0 * 20.0 + 0.5 * 0.5);  // the field is 3.6 x the velocity's length
  f.roll = -0.03;
  f.yaw = 0.4;
  f.velocity[0] = 20;
  f.velocity[1] = 0.5;
  f.velocity[5] = -0.3;
  f.accel[1] = -6 + kGravity * std::sin(-0.03);
  f.accel[2] = kGravity * std::cos(-0.03);
  f.accel[5] = -0.2;
  f.rpm = 5200;
  GameData d = markedData();
  std::uint32_t last = 0;
  ASSERT_TRUE(decodeRbr(span(testing::rbrPacket(f)), d, last));
  EXPECT_EQ(last, 5000u);
  testing::checkChannelsWithin(d,
                               {{yaw_speed, 0.3 / kRad},
                                {yaw_accel, 0.2 / kRad},
                                {roll_position, -0.03 / kRad},
                                {lateral_accel, 6.0},
                                {longitu_accel, 0},
                                {vertica_accel, 0},
                                {longitu_speed, 20},
                                {lateral_speed, -0.5},
                                {vertica_speed, 0},
                                {speed, f.speedKmh / 3.6},
                                {rpm, 5200},
                                {yaw_position, -0.4 / kRad},
                                {pitch_position, 0},
                                {roll_speed, 0},
                                {pitch_speed, 0},
                                {roll_accel, 0},
                                {pitch_accel, 0}},
                               {lateral_gravi, longitu_gravi, vertica_gravi, lateral_accel_g,
                                longitu_accel_g, vertica_accel_g},
                               1e-5);
  testing::checkGravity(d);
}

TEST(RbrDecoder, OnlyWholeNewFiniteStepsAreTaken) {
  RbrFields f = rbrStanding(0.02, 0.01);
  f.steps = 100;
  std::uint32_t last = 0xFFFFFFFF;
  GameData d;
  ASSERT_TRUE(decodeRbr(span(testing::rbrPacket(f)), d, last));
  const GameData taken = d;
  std::vector<std::pair<const char*, Packet>> refused = {
      {"the same step again", testing::rbrPacket(f)},
      {"663 bytes", testing::rbrPacket(f, 663)},
      {"665 bytes", testing::rbrPacket(f, 665)},
      {"empty", {}},
  };
  f.steps = 101;
  for (std::size_t field = 0; field < 16; ++field) {
    Packet p = testing::rbrPacket(f);
    testing::putFloat(p, rbr::kRoll + 4 * field, std::numeric_limits<double>::quiet_NaN());
    refused.push_back({"a field not finite", p});
  }
  for (const auto& [what, p] : refused) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(decodeRbr(span(p), d, last));
    expectUnchanged(taken, d);
    EXPECT_EQ(last, 100u);
  }
  f.steps = 3;  // the stage restarted
  EXPECT_TRUE(decodeRbr(span(testing::rbrPacket(f)), d, last));
  EXPECT_EQ(last, 3u);
}

}  // namespace
}  // namespace vr::sources
