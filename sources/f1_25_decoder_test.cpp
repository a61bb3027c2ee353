// F1 25 (packet format 2025) through the F1 decoder: the real F1 25
// packets of one frame (testdata/f1_25_gamesdat), checked against the
// geometry each car record carries besides its angles; and the recorded
// F1 24 packets, re-stamped as the newer game sends them (the motion
// packet's layout kept, the extended motion packet grown to 273 bytes by
// chassis pitch, camber and camber gain at its end), give the values their
// publisher parsed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/f1_decoder.h"
#include "sources/gravity.h"
#include "sources/testing/decoder_checks.h"
#include "sources/testing/recorded_files.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;
using testing::jsonNumbers;
using testing::markedData;

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

Bytes asFormat2025(Bytes b) {
  b[0] = 2025 & 0xff;
  b[1] = 2025 >> 8;
  b[2] = 25;  // game year
  return b;
}

// F1 24's extended motion packet with F1 25's three fields appended.
Bytes grownMotionEx(const Bytes& f1_24) {
  Bytes b = asFormat2025(f1_24);
  const float appended[9] = {0.02f, -0.03f, -0.03f, -0.025f, -0.025f, 0.4f, 0.4f, 0.35f, 0.35f};
  const auto* p = reinterpret_cast<const std::uint8_t*>(appended);
  b.insert(b.end(), p, p + sizeof appended);
  return b;
}

TEST(F1_25Decoder, MotionPacketKeepsTheLayoutOfTheOlderGames) {
  const Bytes b = asFormat2025(testing::readTestdata("f1_z0mt3c/2024-motion-1.bin"));
  const std::string json = testing::readTestdataText("f1_z0mt3c/2024-motion-1.parsed.json");
  ASSERT_EQ(b.size(), kF1MotionLength);
  const auto car = [&](const char* key) { return jsonNumbers(json, key).at(19); };
  GameData d = markedData();
  ASSERT_TRUE(applyF1(span(b), d));
  testing::checkChannelsWithin(d,
                               {{lateral_accel, -kGravity * car("m_gForceLateral")},
                                {longitu_accel, kGravity * car("m_gForceLongitudinal")},
                                {vertica_accel, -kGravity * car("m_gForceVertical")},
                                {yaw_position, car("m_yaw") * kRadToDeg},
                                {pitch_position, -car("m_pitch") * kRadToDeg},
                                {roll_position, car("m_roll") * kRadToDeg}},
                               {speed}, 1e-6);
}

TEST(F1_25Decoder, ExtendedMotionOf273BytesGivesTheAngularVelocityAtTheOldOffsets) {
  const Bytes ex24 = testing::readTestdata("f1_z0mt3c/2024-motionEx-1.bin");
  ASSERT_EQ(ex24.size(), kF1MotionExLength24);
  const Bytes b = grownMotionEx(ex24);
  ASSERT_EQ(b.size(), kF1MotionExLength25);
  const std::string json = testing::readTestdataText("f1_z0mt3c/2024-motionEx-1.parsed.json");
  const auto value = [&](const char* key) { return jsonNumbers(json, key).at(0); };
  GameData d = markedData();
  ASSERT_TRUE(applyF1(span(b), d));
  testing::checkChannelsWithin(d,
                               {{roll_speed, -value("m_angularVelocityX") * kRadToDeg},
                                {pitch_speed, -value("m_angularVelocityY") * kRadToDeg},
                                {yaw_speed, -value("m_angularVelocityZ") * kRadToDeg}},
                               {}, 1e-6);
}

// Every car of the real motion packet, each taken as the player's in turn:
// the heading is the world forward vector's (y up), the pitch its climb
// (+ nose up, so the game's nose-down pitch is negated), the roll the
// right vector's drop (+ right side down), the speed the length of the
// world velocity; the extended motion packet of the same frame gives the
// player's angular velocity, negated, and its forward speed matches.
TEST(F1_25Decoder, RealPacketsOfOneFrameAgreeWithEachCarsGeometry) {
  Bytes motion = testing::readTestdata("f1_25_gamesdat/packet-0.bin");
  const Bytes ex = testing::readTestdata("f1_25_gamesdat/packet-13.bin");
  ASSERT_EQ(motion.size(), kF1MotionLength);
  ASSERT_EQ(ex.size(), kF1MotionExLength25);
  const auto u16 = [](const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; };
  const auto f = [](const Bytes& b, std::size_t at) {
    float v;
    std::memcpy(&v, b.data() + at, 4);
    return static_cast<double>(v);
  };
  const auto unit16 = [](const Bytes& b, std::size_t at) {
    std::int16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v / 32767.0;
  };
  EXPECT_EQ(u16(motion, 0), 2025);
  EXPECT_EQ(motion[6], 0);
  EXPECT_EQ(ex[6], 13);
  ASSERT_EQ(motion[27], 19);
  EXPECT_EQ(std::memcmp(motion.data() + 23, ex.data() + 23, 4), 0) << "the same frame";
  int cars = 0;
  for (std::uint8_t car = 0; car < kF1Cars; ++car) {
    const std::size_t at = kF1HeaderLength + kF1CarRecord * car;
    const double fx = unit16(motion, at + 24), fy = unit16(motion, at + 26),
                 fz = unit16(motion, at + 28), ry = unit16(motion, at + 32);
    if (fx == 0 && fy == 0 && fz == 0) continue;  // an empty grid slot
    SCOPED_TRACE(static_cast<int>(car));
    ++cars;
    motion[27] = car;
    GameData d = markedData();
    ASSERT_TRUE(applyF1(span(motion), d));
    EXPECT_NEAR(d.values[yaw_position], std::atan2(fx, fz) * kRadToDeg, 0.01);
    EXPECT_NEAR(d.values[pitch_position], std::asin(fy) * kRadToDeg, 0.01);
    EXPECT_NEAR(d.values[roll_position], -std::asin(ry) * kRadToDeg, 0.01);
    EXPECT_NEAR(d.values[speed],
                std::sqrt(f(motion, at + 12) * f(motion, at + 12) +
                          f(motion, at + 16) * f(motion, at + 16) +
                          f(motion, at + 20) * f(motion, at + 20)),
                1e-4);
  }
  EXPECT_GE(cars, 18);
  motion[27] = 19;
  GameData d = markedData();
  ASSERT_TRUE(applyF1(span(motion), d));
  EXPECT_NEAR(d.values[speed], 85.0, 0.01);
  EXPECT_NEAR(f(ex, 169), d.values[speed], 1e-3) << "the local forward velocity";
  ASSERT_TRUE(applyF1(span(ex), d));
  EXPECT_DOUBLE_EQ(d.values[roll_speed], -f(ex, 173) * kRadToDeg);
  EXPECT_DOUBLE_EQ(d.values[pitch_speed], -f(ex, 177) * kRadToDeg);
  EXPECT_DOUBLE_EQ(d.values[yaw_speed], -f(ex, 181) * kRadToDeg);
}

TEST(F1_25Decoder, OtherLengthsAndLaterFormatsChangeNothing) {
  const Bytes ex = grownMotionEx(testing::readTestdata("f1_z0mt3c/2024-motionEx-1.bin"));
  Bytes shorter = ex, longer = ex, format2026 = ex;
  shorter.pop_back();
  longer.push_back(0);
  format2026[0] = 2026 & 0xff;
  Bytes motion2026 = asFormat2025(testing::readTestdata("f1_z0mt3c/2024-motion-1.bin"));
  motion2026[0] = 2026 & 0xff;
  for (const Bytes* b : {&shorter, &longer, &format2026, &motion2026}) {
    GameData d = markedData();
    EXPECT_FALSE(applyF1(span(*b), d)) << b->size();
    testing::checkChannelsWithin(d, {}, {}, 0);
  }
}

}  // namespace
}  // namespace vr::sources
