// What the shared lap test (gamesim_lap_test) cannot check for DiRT Rally
// 2's standard output: the channels the engine forms from successive
// datagrams (the three rates and the vertical acceleration) and the
// lateral and longitudinal accelerations, which the format carries without
// the vertical one. A lap at the game's 60 datagrams a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/game_data.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/standard_output_encoders.h"

namespace vr::gamesim {
namespace {

using namespace base;

TEST(DirtRally2StandardOutput, TheEngineFormsTheLapsRatesAndVerticalAcceleration) {
  GameData d, previous;
  double worstYawRate = 0, worstRollRate = 0, worstVertical = 0;
  for (std::uint32_t frame = 0; frame < 60 * kLapEnd; ++frame) {
    SCOPED_TRACE(frame);
    const GameData lap = lapAt(frame / 60.0);
    std::vector<Datagram> out;
    dirtRally2StandardEncoder.datagrams(lap, frame, out);
    ASSERT_EQ(out.size(), 1u);
    ASSERT_EQ(out[0].size(), sources::kDirtRally2StandardLength);
    d.timeFrame = 1000.0 / 60;
    ASSERT_TRUE(sources::decodeDirtRally2Standard({out[0].data(), out[0].size()}, d, previous));
    for (int s : {lateral_accel, longitu_accel})
      EXPECT_NEAR(d.values[s], lap.values[s], 1e-5 * std::max(1.0, std::fabs(lap.values[s])))
          << channelNames[s - 1];
    if (frame == 0) continue;
    // A backward difference over one frame is the lap's rate half a frame
    // earlier, up to the curvature of the lap over that frame.
    const GameData half = lapAt((frame - 0.5) / 60.0);
    worstYawRate = std::max(worstYawRate, std::fabs(d.values[yaw_speed] - half.values[yaw_speed]));
    worstRollRate =
        std::max(worstRollRate, std::fabs(d.values[roll_speed] - half.values[roll_speed]));
    EXPECT_NEAR(d.values[pitch_speed], half.values[pitch_speed], 0.05);
    worstVertical =
        std::max(worstVertical, std::fabs(d.values[vertica_accel] - half.values[vertica_accel]));
  }
  EXPECT_LT(worstYawRate, 0.01);  // deg/s, against the corner's 17
  EXPECT_LT(worstRollRate, 0.5);  // deg/s, against the kerb's 38
  EXPECT_LT(worstVertical, 0.2);  // m/s^2, against the kerb's 5
}

}  // namespace
}  // namespace vr::gamesim
