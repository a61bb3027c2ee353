// Forza "Data Out" against datagrams built from the published sled layout:
// every packet kind that begins with the sled part decodes the same, only
// while IsRaceOn is 1, and a car at rest or on a slope feels gravity the
// way an accelerometer in the seat would.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "base/game_data.h"
#include "sources/forza_decoder.h"
#include "sources/gravity.h"
#include "sources/testing/decoder_checks.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;
using testing::Expect;
using testing::markedData;

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
void putI32(Bytes& b, std::size_t at, std::int32_t i) { std::memcpy(b.data() + at, &i, 4); }

double f(float x) { return static_cast<double>(x); }

// A sled part with distinct values in every named field, inside a datagram
// of `length` bytes whose bytes past the sled are noise.
Bytes forzaDatagram(std::size_t length = kForzaSledLength, std::int32_t raceOn = 1) {
  Bytes b(length, 0);
  for (std::size_t i = kForzaSledLength; i < length; ++i)
    b[i] = static_cast<std::uint8_t>(0xA5 ^ i);
  putI32(b, forza::kIsRaceOn, raceOn);
  putI32(b, forza::kTimestamp, 123456);
  putF32(b, 8, 8000.0f);  // max rpm
  putF32(b, 12, 900.0f);  // idle rpm
  putF32(b, forza::kCurrentRpm, 5400.5f);
  const float accel[3] = {2.5f, -0.75f, 4.25f}, vel[3] = {1.5f, -0.25f, 30.0f};
  const float rates[3] = {0.05f, -0.4f, 0.12f}, angles[3] = {1.2f, 0.03f, -0.06f};
  for (int i = 0; i < 3; ++i) {
    putF32(b, forza::kAcceleration + 4 * i, accel[i]);
    putF32(b, forza::kVelocity + 4 * i, vel[i]);
    putF32(b, forza::kAngularVelocity + 4 * i, rates[i]);
    putF32(b, forza::kYaw + 4 * i, angles[i]);
  }
  return b;
}

const std::vector<int> kAddedGravity = {lateral_gravi,   longitu_gravi,   vertica_gravi,
                                        lateral_accel_g, longitu_accel_g, vertica_accel_g};

TEST(ForzaDecoder, SledFieldsGoToTheCarFrameChannels) {
  GameData d = markedData();
  d.gameTime = 123.4;
  ASSERT_TRUE(decodeForza(span(forzaDatagram()), d));
  testing::checkChannelsWithin(d,
                               {{lateral_accel, 2.5},
                                {vertica_accel, -0.75},
                                {longitu_accel, 4.25},
                                {lateral_speed, 1.5},
                                {vertica_speed, -0.25},
                                {longitu_speed, 30},
                                // about x (pitch) nose down is positive in the game: negated
                                {pitch_speed, -f(0.05f) * kRadToDeg},
                                {yaw_speed, f(-0.4f) * kRadToDeg},
                                {roll_speed, f(0.12f) * kRadToDeg},
                                {yaw_position, f(1.2f) * kRadToDeg},
                                {pitch_position, -f(0.03f) * kRadToDeg},
                                {roll_position, f(-0.06f) * kRadToDeg},
                                {rpm, 5400.5},
                                {speed, std::sqrt(1.5 * 1.5 + 0.25 * 0.25 + 30.0 * 30.0)}},
                               kAddedGravity, 1e-9);
  testing::checkGravity(d);
  EXPECT_DOUBLE_EQ(d.gameTime, 123.456);
  EXPECT_NEAR(d.gameTimeStep, 56.0, 1e-9);
}

// Sled 232, Dash 311, the Horizon variant 324, a newer title's longer
// packet: the first 232 bytes decide, whatever follows.
TEST(ForzaDecoder, EveryPacketKindBeginningWithTheSledDecodesAlike) {
  GameData sled;
  ASSERT_TRUE(decodeForza(span(forzaDatagram()), sled));
  for (std::size_t n : {std::size_t{311}, std::size_t{324}, std::size_t{331}, std::size_t{1500}}) {
    GameData d;
    EXPECT_TRUE(decodeForza(span(forzaDatagram(n)), d)) << n;
    EXPECT_EQ(std::memcmp(&d, &sled, sizeof d), 0) << n;
  }
}

TEST(ForzaDecoder, OnlyARaceInProgressWithAWholeSledIsRead) {
  struct Case {
    const char* what;
    Bytes datagram;
  };
  Bytes cut = forzaDatagram();
  cut.resize(kForzaSledLength - 1);
  const Case cases[] = {
      {"menus: IsRaceOn 0", forzaDatagram(311, 0)},
      {"IsRaceOn 2", forzaDatagram(kForzaSledLength, 2)},
      {"IsRaceOn -1", forzaDatagram(324, -1)},
      {"IsRaceOn 1 in the high byte only", forzaDatagram(kForzaSledLength, 1 << 24)},
      {"231 bytes", cut},
      {"empty", Bytes{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(forzaRaceOn(span(c.datagram)));
    GameData d = markedData();
    d.gameTime = 5;
    EXPECT_FALSE(decodeForza(span(c.datagram), d));
    testing::checkChannelsWithin(d, {}, {}, 0);
    EXPECT_EQ(d.gameTime, 5.0);
  }
}

// The sled's accelerations carry no gravity, so a car standing still
// reports 0 on every axis; after the adding split the seat feels 1 g up
// when level, and on a 10-degree climb (nose up: a negative pitch in the
// game's frame) g sin 10 deg pressing back into the seat along the forward
// axis, as an accelerometer there would read.
TEST(ForzaDecoder, ACarAtRestFeelsGravityLikeAnAccelerometerInTheSeat) {
  struct Case {
    const char* what;
    float pitchRad, rollRad;
    double longitudinal, lateral, vertical;  // *_accel_g expected
  };
  const double th = 10 / kRadToDeg;
  const Case cases[] = {
      {"level", 0, 0, 0, 0, kGravity},
      {"climbing 10 deg", static_cast<float>(-th), 0, kGravity * std::sin(th), 0,
       kGravity * std::cos(th)},
      // right side raised by 10 deg: gravity's reaction has a component
      // along +x, the lateral axis
      {"right side up 10 deg", 0, static_cast<float>(th), 0, kGravity * std::sin(th),
       kGravity * std::cos(th)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = forzaDatagram();
    for (int i = 0; i < 3; ++i) {
      putF32(b, forza::kAcceleration + 4 * i, 0);
      putF32(b, forza::kVelocity + 4 * i, 0);
    }
    putF32(b, forza::kYaw + 4, c.pitchRad);
    putF32(b, forza::kYaw + 8, c.rollRad);
    GameData d;
    ASSERT_TRUE(decodeForza(span(b), d));
    EXPECT_NEAR(d.values[longitu_accel_g], c.longitudinal, 1e-5);
    EXPECT_NEAR(d.values[lateral_accel_g], c.lateral, 1e-5);
    EXPECT_NEAR(d.values[vertica_accel_g], c.vertical, 1e-5);
  }
}

}  // namespace
}  // namespace vr::sources
