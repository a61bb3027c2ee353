// The standard-output encoders against the engine's decoders: a lap driven
// through each game's datagrams comes back as the lap's channels (what the
// game carries), sampled over the whole lap at the game's pace.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/game_data.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/forza_decoder.h"
#include "sources/racing_udp_decoders.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/standard_output_encoders.h"

namespace vr::gamesim {
namespace {

using namespace base;

double angleDiff(double a, double b) { return std::remainder(a - b, 360.0); }

void expectAngles(const GameData& got, const GameData& lap) {
  EXPECT_NEAR(angleDiff(got.values[yaw_position], lap.values[yaw_position]), 0, 1e-3);
  EXPECT_NEAR(got.values[pitch_position], lap.values[pitch_position], 1e-4);
  EXPECT_NEAR(got.values[roll_position], lap.values[roll_position], 1e-4);
}

void expectNear(const GameData& got, const GameData& lap, std::initializer_list<int> slots,
                double relative) {
  for (int s : slots)
    EXPECT_NEAR(got.values[s], lap.values[s], relative * std::max(1.0, std::fabs(lap.values[s])))
        << channelNames[s - 1];
}

std::vector<Datagram> encode(const RacingEncoder& e, const GameData& lap, std::uint32_t frame) {
  std::vector<Datagram> out;
  e.datagrams(lap, frame, out);
  return out;
}

TEST(StandardOutputEncoders, ForzaDashCarriesTheLap) {
  for (std::uint32_t frame = 0; frame < 60 * kLapEnd; frame += 7) {
    SCOPED_TRACE(frame);
    const GameData lap = lapAt(frame / 60.0);
    const auto out = encode(forzaEncoder, lap, frame);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), kForzaDashLength);
    GameData d;
    ASSERT_TRUE(sources::decodeForza({out[0].data(), out[0].size()}, d));
    expectAngles(d, lap);
    expectNear(d, lap,
               {lateral_accel, longitu_accel, vertica_accel, lateral_speed, longitu_speed,
                vertica_speed, yaw_speed, pitch_speed, roll_speed, rpm,
                lateral_accel_g, longitu_accel_g, vertica_accel_g},
               1e-5);
    EXPECT_NEAR(d.gameTime, frame / 60.0, 1e-3);
  }
}

TEST(StandardOutputEncoders, F1_25PacketsCarryTheLap) {
  for (std::uint32_t frame = 0; frame < 60 * kLapEnd; frame += 7) {
    SCOPED_TRACE(frame);
    const GameData lap = lapAt(frame / 60.0);
    const auto out = encode(f1_25Encoder, lap, frame);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].size(), sources::kF1MotionLength);
    EXPECT_EQ(out[1].size(), 273u);
    GameData d;
    for (const Datagram& b : out) ASSERT_TRUE(sources::applyF1({b.data(), b.size()}, d));
    expectAngles(d, lap);
    expectNear(d, lap, {lateral_accel, longitu_accel, vertica_accel, yaw_speed, pitch_speed, roll_speed},
               1e-5);
  }
}

// The engine forms DiRT Rally 2's rates and vertical acceleration from
// successive datagrams: at 60 a second they follow the lap's within what
// one frame's difference can resolve (the kerb's 8 Hz shake included).
TEST(StandardOutputEncoders, DirtRally2StandardOutputCarriesTheLap) {
  GameData d, previous;
  double worstYawRate = 0, worstVertical = 0;
  for (std::uint32_t frame = 0; frame < 60 * kLapEnd; ++frame) {
    SCOPED_TRACE(frame);
    const GameData lap = lapAt(frame / 60.0);
    const auto out = encode(dirtRally2StandardEncoder, lap, frame);
    ASSERT_EQ(out.size(), 1u);
    d.timeFrame = 1000.0 / 60;
    ASSERT_TRUE(sources::decodeDirtRally2Standard({out[0].data(), out[0].size()}, d, previous));
    expectAngles(d, lap);
    expectNear(d, lap, {lateral_accel, longitu_accel, lateral_speed, longitu_speed, vertica_speed, speed},
               1e-5);
    EXPECT_NEAR(d.values[rpm], lap.values[rpm], 1e-3);
    if (frame == 0) continue;
    // A backward difference lags the lap by half a frame.
    const GameData half = lapAt((frame - 0.5) / 60.0);
    worstYawRate = std::max(worstYawRate, std::fabs(d.values[yaw_speed] - half.values[yaw_speed]));
    worstVertical =
        std::max(worstVertical, std::fabs(d.values[vertica_accel] - half.values[vertica_accel]));
    EXPECT_NEAR(d.values[roll_speed], half.values[roll_speed], 0.5);
    EXPECT_NEAR(d.values[pitch_speed], half.values[pitch_speed], 0.5);
  }
  EXPECT_LT(worstYawRate, 0.1);   // deg/s, against a peak of about 17
  EXPECT_LT(worstVertical, 0.2);  // m/s^2, against the kerb's 5
}

}  // namespace
}  // namespace vr::gamesim
