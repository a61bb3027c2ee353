// The game-source loop's tick logic, driven tick by tick on an engine whose
// clock never really sleeps. The connected game is one whose source is not
// open, so its reads never bring new data: a game that has gone silent.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "cueing/output_fade.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"

namespace vr::engine {
namespace {

const Clock& kFast = testing::kFastClock;

using testing::kSilentGame;

class LoopTick : public ::testing::Test {
 protected:
  void SetUp() override {
    e.gameSources.connected[kSilentGame] = 1;
    e.gameConnected = true;
    e.outputHold = false;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) gameSourceTick(e);
  }
  double fadePercent() const { return cueing::fadePercent(e.fade); }

  MotionEngine e{kFast};
};

TEST_F(LoopTick, NothingIsReadWhileTheMotionSystemIsNotReady) {
  ticks(2000);
  EXPECT_EQ(e.staleTicks, 0);
  EXPECT_TRUE(e.gameConnected);
  EXPECT_EQ(e.gameSources.getGameID(), kSilentGame);
}

TEST_F(LoopTick, ASilentGameIsDroppedAfter1001EmptyReads) {
  e.setMotionsystemready(1);
  e.transition.activeProfile = 1;
  e.transition.airWeight = 0.0;
  e.transition.groundWeight = 1.0;
  ticks(1000);
  EXPECT_EQ(e.staleTicks, 1000);
  EXPECT_TRUE(e.gameConnected);
  ticks(1);
  EXPECT_FALSE(e.gameConnected);
  EXPECT_TRUE(e.outputHold);
  EXPECT_EQ(e.staleTicks, 0);
  EXPECT_EQ(e.frozenTicks, 0);
  EXPECT_EQ(e.transition.activeProfile, 0);
  EXPECT_EQ(e.transition.airWeight, 1.0);
  EXPECT_EQ(e.transition.groundWeight, 0.0);
  EXPECT_EQ(e.gameSources.getGameID(), -1);
  EXPECT_EQ(fadePercent(), 0.0);  // the reset restarted the fade
}

TEST_F(LoopTick, FrozenTelemetryRestartsTheFadeEveryTickUntilItChanges) {
  e.setMotionsystemready(1);
  ticks(251);
  EXPECT_EQ(e.frozenTicks, 251);
  const double beforeFreeze = fadePercent();
  EXPECT_GT(beforeFreeze, 5.0);  // 251 ticks of about 2 ms into a 4000 ms fade
  for (int i = 0; i < 300; ++i) {
    ticks(1);
    ASSERT_LT(fadePercent(), 1.0) << "tick " << 252 + i;
  }
  // A change releases the outputs: one more restart (the count was still
  // above the threshold at the start of that tick), then the fade runs.
  e.gameSources.data.values[3] += 1.0;
  ticks(1);
  EXPECT_EQ(e.frozenTicks, 0);
  ticks(200);
  EXPECT_GT(fadePercent(), 5.0);
}

// A slot that goes non-finite keeps its last finite value, so telemetry that
// stays NaN looks frozen and the frozen rule holds the outputs.
TEST_F(LoopTick, ANaNSlotIsHeldAndCountsAsFrozen) {
  e.setMotionsystemready(1);
  e.gameSources.data.values[7] = 1.25;
  ticks(1);
  e.gameSources.data.values[7] = std::nan("");
  ticks(300);
  EXPECT_EQ(e.gameSources.data.values[7], 1.25);
  EXPECT_EQ(e.frozenTicks, 300);
  EXPECT_LT(fadePercent(), 1.0);
  e.gameSources.data.values[7] = 0.0;
  ticks(1);
  EXPECT_EQ(e.frozenTicks, 0);
  e.gameSources.data.values[0] = -0.0;  // equal to +0: unchanged
  ticks(10);
  EXPECT_EQ(e.frozenTicks, 10);
}

TEST_F(LoopTick, PreviousValuesFollowTheSlots) {
  e.setMotionsystemready(1);
  e.gameSources.data.values[22] = 4.5;
  e.gameSources.data.values[23] = 9.0;  // beyond the compared slots
  ticks(1);
  EXPECT_EQ(e.gameSources.data.previousValues[22], 4.5);
  for (int k = 0; k < 22; ++k)
    EXPECT_EQ(e.gameSources.data.previousValues[k], e.gameSources.data.values[k]);
}

TEST_F(LoopTick, TheFrameTimeIsTheTickLength) {
  e.setMotionsystemready(1);
  ticks(5);
  // precise wait: the period ends at the first reading past 2000 us
  EXPECT_NEAR(e.loopStopwatch.intervalMs(), 2.0, 0.2);
}

}  // namespace
}  // namespace vr::engine
