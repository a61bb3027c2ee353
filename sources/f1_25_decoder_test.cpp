// F1 25 (packet format 2025) through the F1 decoder: the recorded F1 24
// packets, re-stamped as the newer game sends them (the motion packet's
// layout kept, the extended motion packet grown to 273 bytes by chassis
// pitch, camber and camber gain at its end), give the values their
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
                                {pitch_position, car("m_pitch") * kRadToDeg},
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
