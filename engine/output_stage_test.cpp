// The output stage of the game-source tick: the controller frame, the rig
// pose and the wind byte, driven tick by tick on an engine whose clock never
// really sleeps. A process of its own: it sets the process-wide link flags
// that let sendMessagemmf queue.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "cueing/cue_computation.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"
#include "link/controller_frame.h"
#include "link/host_messages.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/testing/step_bound.h"
#include "platform/shared_memory.h"

namespace vr::engine {
namespace {

const Clock& kFast = testing::kFastClock;

using testing::kSilentGame;
using Bytes = std::vector<std::uint8_t>;

std::vector<Bytes> drain(link::MessageQueue& q) {
  std::vector<Bytes> out;
  link::Message m;
  while (q.takeFront(m)) out.push_back(m);
  return out;
}

float floatAt(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | p[i];
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

double doubleAt(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

class OutputStage : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    e.rigPose.rigPoseName = std::string("Local\\vr_output_stage_") + info->name();
    e.gameSources.connected[kSilentGame] = 1;
    e.gameConnected = true;
    e.setMotionsystemready(1);
    e.fade.fadeTime = 1.0;  // the fade settles within a tick
    // sway follows its input, clamped to +-10
    auto ctx = e.cueContext();
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 0, "VALUE"));
    cueing::setInputDofLimit(e.inputLimits, 0, -10.0, 10.0);
    e.gameSources.data.values[base::lateral_accel_g] = 0.15;
    // a few held ticks let the fade the install started run out
    e.outputHold = true;
    ticks(5);
    drain(link.controllerTxQueue);
    drain(link.networkTxQueue);
  }
  void TearDown() override {
    link.interfaceThreadRunning = false;
    drain(link.controllerTxQueue);
    drain(link.networkTxQueue);
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) gameSourceTick(e);
  }
  Bytes frame() const { return Bytes(e.controllerFrame, e.controllerFrame + 36); }

  // A link of the test's own: nothing else queues on it, and nothing of
  // the process-wide one has to be drained.
  link::LinkState link;
  MotionEngine e{kFast, link};
};

TEST_F(OutputStage, FramesReachTheControllerQueueOnlyWhileOutputHoldIsClear) {
  link.interfaceThreadRunning = true;
  e.outputHold = true;
  ticks(5);
  EXPECT_TRUE(link.controllerTxQueue.empty());
  EXPECT_EQ(frame(), Bytes(36, 0));  // getOutputData's zeros before the first frame

  e.outputHold = false;
  cueing::setRigDofLimit(e.rigLimits, 0, -0.1, 0.1);
  ticks(3);
  const auto sent = drain(link.controllerTxQueue);
  ASSERT_EQ(sent.size(), 3u);
  for (const Bytes& m : sent) {
    ASSERT_EQ(m.size(), 36u);
    EXPECT_EQ(m[0], 0xFC);
    EXPECT_EQ(m[1], 0xFC);
    EXPECT_EQ(m[34], 0x0A);
    EXPECT_EQ(m[35], 0x0D);
  }
  EXPECT_EQ(sent.back(), frame());
  EXPECT_DOUBLE_EQ(e.gameSources.data.cueOutput[0], 0.15);
  EXPECT_EQ(floatAt(e.controllerFrame + 2), 0.1f);  // limited by the rig limits
  // no peer current yet: the network side gets the same frames
  EXPECT_EQ(drain(link.networkTxQueue).size(), 3u);

  e.outputHold = true;
  ticks(4);
  EXPECT_TRUE(link.controllerTxQueue.empty());
}

// A restart of the controller's line (a controller identified again, the
// end of a write stall) is seen by the next tick: its frame is the origin
// the link gives (rest, or the last frame delivered), and the frames glide
// from there to the present cue over the fade time within the step bound.
// A frame the tick built before it saw the restart is refused.
TEST_F(OutputStage, ALineRestartFadesInFromItsOrigin) {
  link::LinkState& controllerLink = link;
  controllerLink.interfaceThreadRunning = true;
  e.outputHold = false;
  cueing::setRigDofLimit(e.rigLimits, 0, -10.0, 10.0);
  ticks(3);
  drain(controllerLink.controllerTxQueue);
  ASSERT_EQ(floatAt(e.controllerFrame + 2), 0.15f);
  e.fade.fadeTime = 100.0;

  struct Case {
    const char* what;
    float originSway;  // 0: rest
  };
  for (const Case c : {Case{"from rest", 0.0f}, Case{"from the last frame delivered", 6.5f}}) {
    SCOPED_TRACE(c.what);
    std::uint8_t origin[36] = {0xFC, 0xFC};
    std::memcpy(origin + 2, &c.originSway, 4);  // little-endian, as the frame
    const std::uint32_t before = controllerLink.lineRestarts.load();
    link::restartLine(controllerLink, c.originSway == 0.0f ? nullptr : origin);
    EXPECT_EQ(link::sendControllerFrame(controllerLink, e.controllerFrame, before), -1)
        << "a frame of the time before the restart";
    EXPECT_TRUE(controllerLink.controllerTxQueue.empty());
    std::vector<link::testing::FrameOutputs> frames;
    for (int i = 0; i < 150; ++i) {
      ticks(1);
      for (const Bytes& m : drain(controllerLink.controllerTxQueue))
        frames.push_back(link::testing::frameOutputs(m.data()));
    }
    ASSERT_GE(frames.size(), 100u);
    EXPECT_EQ(frames.front()[0], c.originSway) << "the first frame after the restart";
    EXPECT_NEAR(frames.back()[0], 0.15, 1e-6) << "the present cue once the fade is through";
    link::testing::StepBound bound;
    bound.fadeMs = 100.0;
    bound.frameMs = e.loopStopwatch.intervalMs() > 0 ? e.loopStopwatch.intervalMs() : 2.0;
    EXPECT_EQ(link::testing::stepBoundViolation(frames, bound), "");
  }
}

// A stall of the loop (the host stopped for 2.1 s) brings telemetry that
// has moved on meanwhile: the frame after it is the one the rig was last
// sent, and the rig glides to the present cue over the fade time.
TEST_F(OutputStage, AfterAStallOfTheLoopTheOutputGlidesFromTheLastFrame) {
  link::LinkState& controllerLink = link;
  controllerLink.interfaceThreadRunning = true;
  e.outputHold = false;
  cueing::setRigDofLimit(e.rigLimits, 0, -10.0, 10.0);
  e.fade.fadeTime = 100.0;
  ticks(100);
  drain(controllerLink.controllerTxQueue);
  ASSERT_EQ(floatAt(e.controllerFrame + 2), 0.15f);

  e.gameSources.data.values[base::lateral_accel_g] = 6.0;  // where the game is after the stall
  e.loopStopwatch.lastInterval = 2100.0 * e.loopStopwatch.ticksPerMs;
  std::vector<link::testing::FrameOutputs> frames;
  for (int i = 0; i < 150; ++i) {
    ticks(1);
    for (const Bytes& m : drain(controllerLink.controllerTxQueue))
      frames.push_back(link::testing::frameOutputs(m.data()));
  }
  ASSERT_GE(frames.size(), 100u);
  EXPECT_EQ(frames.front()[0], 0.15f) << "the frame the rig was last sent";
  EXPECT_NEAR(frames.back()[0], 6.0, 1e-6);
  link::testing::StepBound bound;  // one fade step takes at most 10 ms of frame time
  bound.fadeMs = 100.0;
  EXPECT_EQ(link::testing::stepBoundViolation(frames, bound), "");
}

TEST_F(OutputStage, WithoutALinkThreadTheFrameIsStillBuiltAndThePoseWritten) {
  e.outputHold = false;
  cueing::setRigDofLimit(e.rigLimits, 0, -1.0, 1.0);
  e.rigPose.rigPoseName += "b";
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, true);
  cueing::setFilterMotionCancel(e.rigPose, e.motionCancelActive, 1.0);
  cueing::setGainMotionCancel(e.rigPose, e.motionCancelActive, 2.0);
  ticks(2);
  EXPECT_TRUE(link.controllerTxQueue.empty());
  EXPECT_EQ(floatAt(e.controllerFrame + 2), 0.15f);

  platform::SharedMemory reader;
  ASSERT_TRUE(reader.openExisting(e.rigPose.rigPoseName, false));
  const auto* p = static_cast<const unsigned char*>(reader.mapView(512, false));
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(doubleAt(p), 0.3);
  for (int i = 1; i < 6; ++i)
    EXPECT_DOUBLE_EQ(doubleAt(p + 8 * i), 2.0 * e.gameSources.data.cueOutput[i]);
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, false);
}

TEST_F(OutputStage, ThePoseIsNotWrittenWhileOutputIsHeld) {
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, true);
  cueing::setFilterMotionCancel(e.rigPose, e.motionCancelActive, 1.0);
  cueing::setRigDofLimit(e.rigLimits, 0, -1.0, 1.0);
  e.outputHold = true;
  ticks(3);
  platform::SharedMemory reader;
  ASSERT_TRUE(reader.openExisting(e.rigPose.rigPoseName, false));
  const auto* p = static_cast<const unsigned char*>(reader.mapView(512, false));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(doubleAt(p), 0.0);
  e.outputHold = false;
  ticks(1);
  EXPECT_DOUBLE_EQ(doubleAt(p), 0.15);
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, false);
}

// The pose is where the rig is driven: the rig-limited values of the frame,
// then smoothing and gain, so a motion-cancellation program never cancels
// motion the rig did not make.
TEST_F(OutputStage, ThePoseCarriesTheRigLimitedAxes) {
  struct Case {
    double cue, min, max, gain, pose;
  };
  const Case cases[] = {
      {12.0, -5.0, 5.0, 1.0, 5.0},    // past the maximum
      {-12.0, -5.0, 5.0, 1.0, -5.0},  // past the minimum
      {3.0, -5.0, 5.0, 1.0, 3.0},     // inside: as it was
      {12.0, -5.0, 5.0, 0.5, 2.5},    // the gain applies to the limited value
      // Crossed bounds are refused: the axis keeps -5..5.
      {3.0, 6.0, 5.0, 1.0, 3.0},
      {12.0, 6.0, 5.0, 1.0, 5.0},
  };
  auto ctx = e.cueContext();
  ASSERT_TRUE(cueing::installFilterString(ctx, 0, 8, "VALUE"));  // roll attitude into roll
  e.outputHold = true;
  ticks(5);
  e.outputHold = false;
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, true);
  cueing::setFilterMotionCancel(e.rigPose, e.motionCancelActive, 1.0);
  platform::SharedMemory reader;
  ASSERT_TRUE(reader.openExisting(e.rigPose.rigPoseName, false));
  const auto* p = static_cast<const unsigned char*>(reader.mapView(512, false));
  ASSERT_NE(p, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cue);
    cueing::setRigDofLimit(e.rigLimits, 4, c.min, c.max);
    cueing::setGainMotionCancel(e.rigPose, e.motionCancelActive, c.gain);
    e.gameSources.data.values[base::roll_position] = c.cue;
    ticks(2);
    ASSERT_EQ(e.gameSources.data.cueOutput[4], c.cue);
    EXPECT_EQ(floatAt(e.controllerFrame + 2 + 4 * 4), static_cast<float>(c.pose / c.gain));
    EXPECT_EQ(doubleAt(p + 8 * 4), c.pose);
  }
  cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, false);
}

TEST_F(OutputStage, TheResetOpensTheRigPoseBlockWhateverTheSwitch) {
  platform::SharedMemory probe;
  EXPECT_FALSE(probe.openExisting(e.rigPose.rigPoseName, false));
  dropGameSource(e);
  EXPECT_FALSE(e.motionCancelActive);
  ASSERT_TRUE(probe.openExisting(e.rigPose.rigPoseName, false));
  EXPECT_NE(probe.mapView(512, false), nullptr);
  EXPECT_TRUE(e.outputHold);
}

}  // namespace
}  // namespace vr::engine
