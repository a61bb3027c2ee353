// Every change on a live rig glides: the controller frames the tick queues,
// driven tick by tick on an engine whose clock never really sleeps, through
// each kind of transition, with the step bound applied to every frame. A
// process of its own: it sets the process-wide link flags that let the
// tick's frames queue, and reads the log.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "base/error_log.h"
#include "cueing/cue_computation.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"
#include "link/controller_frame.h"
#include "link/host_messages.h"
#include "link/link_state.h"
#include "link/testing/step_bound.h"

namespace vr::engine {
namespace {

using link::testing::FrameOutputs;
using link::testing::StepBound;

constexpr double kFadeMs = 200.0;  // short, so a whole fade fits the silent game's stale limit

// The test's own controller link, given to its engine.
link::LinkState& linkState() {
  static link::LinkState own;
  return own;
}

class OutputGlide : public ::testing::Test {
 public:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    e.rigPose.rigPoseName = std::string("Local\\vr_output_glide_") + info->name();
    e.gameSources.connected[testing::kSilentGame] = 1;
    e.gameConnected = true;
    e.outputHold = false;
    e.fade.fadeTime = kFadeMs;
    linkState().interfaceThreadRunning = true;
    auto ctx = e.cueContext();
    // sway and surge follow lateral and longitudinal g, heave a constant,
    // the belt and the wind the speed.
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 0, "GAIN(VALUE;10)"));
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 1, "GAIN(VALUE;10)"));
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 2, "GAIN(VALUE;12)"));
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 21, "GAIN(VALUE;4)"));
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 10, "VALUE"));
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 11, "GAIN(VALUE;60)"));
    cueing::setBeltMix(ctx.profiles, 0, 1, 1.0);
    for (unsigned a = 0; a < cueing::kClampedAxes; ++a)
      cueing::setInputDofLimit(e.inputLimits, a, -10, 10);
    for (int a = 0; a < 6; ++a) e.setRigDofLimit(a, -40, 40);
    e.setMotionsystemready(1);
    ticks(static_cast<int>(2 * kFadeMs));  // the start-up fade has run out
    frames.clear();
  }
  void TearDown() override {
    linkState().interfaceThreadRunning = false;
    drain();
  }

  // The game's telemetry: a slow swing, so it is never frozen, and the
  // speed of a car at 40 m/s.
  void telemetry() {
    ++tick;
    const double s = std::sin(tick * 0.004);
    GameData& d = e.gameSources.data;
    d.values[base::lateral_accel_g] = 3.5 * s;
    d.values[base::longitu_accel_g] = -2.5 * s + 0.3;
    d.values[base::vertica_accel_g] = 1.0;
    d.values[base::speed] = 40 + 5 * s;
  }

  void drain() {
    link::Message m;
    while (linkState().controllerTxQueue.takeFront(m))
      if (m.size() == 36 && m[0] == 0xFC) frames.push_back(link::testing::frameOutputs(m.data()));
    while (linkState().networkTxQueue.takeFront(m)) {
    }
  }

  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      telemetry();
      e.staleTicks = 0;  // the silent game brings nothing: the test feeds the values
      gameSourceTick(e);
      longestTickMs = std::max(longestTickMs, cueing::fadeStepTime(e.loopStopwatch.intervalMs()));
      drain();
    }
  }

  // The largest step live telemetry makes, measured on frames without a
  // transition, with a margin for the swing's changing slope.
  FrameOutputs liveSteps() {
    frames.clear();
    ticks(200);
    FrameOutputs live = link::testing::largestSteps(frames);
    for (double& v : live) v *= 1.5;
    lastFrame = frames.back();
    frames.clear();
    return live;
  }

  MotionEngine e{testing::kFastClock, linkState()};
  std::vector<FrameOutputs> frames;
  FrameOutputs lastFrame{};  // the last one liveSteps saw
  double longestTickMs = 0;
  long tick = 0;
};

// One row: what happens to the running rig, and the frames it makes until
// the fade is over.
struct Transition {
  const char* name;
  std::function<void(OutputGlide&)> change;
};

class OutputGlideTable : public OutputGlide, public ::testing::WithParamInterface<Transition> {};

TEST_P(OutputGlideTable, EveryFrameKeepsTheStepBound) {
  const FrameOutputs live = liveSteps();
  frames.push_back(lastFrame);  // the rig's pose as the change comes
  GetParam().change(*this);
  ticks(static_cast<int>(2 * kFadeMs));  // the fade, at least one tick a millisecond
  ASSERT_GT(frames.size(), 100u);
  const std::string broken =
      link::testing::stepBoundViolation(frames, StepBound{kFadeMs, longestTickMs, live});
  EXPECT_EQ(broken, "") << "largest steps "
                        << link::testing::describeSteps(link::testing::largestSteps(frames));
  std::printf("%-36s largest steps %s\n", GetParam().name,
              link::testing::describeSteps(link::testing::largestSteps(frames)).c_str());
}

// A frame a host queues itself, as a device test does.
void queueHostFrame(const double* axes, double belt, double wind) {
  std::uint8_t f[36];
  link::encodeControllerFrame(axes, belt, wind, f);
  ASSERT_EQ(link::sendMessage(linkState(), f, 36), 1);
}

const Transition kTransitions[] = {
    {"a refused filter, then an accepted one",
     [](OutputGlide& t) {
       auto ctx = t.e.cueContext();
       ASSERT_FALSE(cueing::installFilterString(ctx, 0, 1, "GAIN(VALUE"));
       t.ticks(400);  // held: nothing sent while the telemetry swings on
       ASSERT_EQ(t.frames.size(), 1u);
       ASSERT_TRUE(cueing::installFilterString(ctx, 0, 1, "GAIN(VALUE;8)"));
     }},
    {"motion system off, then on",
     [](OutputGlide& t) {
       t.e.setMotionsystemready(0);
       t.ticks(400);
       t.e.setMotionsystemready(1);
     }},
    {"a device test's frames, then motion on",
     [](OutputGlide& t) {
       t.e.setMotionsystemready(0);
       // The test glides everything to rest and ends there.
       const FrameOutputs from = t.lastFrame;
       for (int k = 0; k <= 100; ++k) {
         double axes[6];
         const double left = 1.0 - k / 100.0;
         for (int a = 0; a < 6; ++a) axes[a] = from[static_cast<std::size_t>(a)] * left;
         queueHostFrame(axes, from[6] * left, from[7] * left);
         t.drain();
       }
       t.e.setMotionsystemready(1);
     }},
    {"a host's frame queued while the engine runs",
     [](OutputGlide& t) {
       const double rest[6] = {};
       queueHostFrame(rest, 0, 0);
       t.drain();
       t.frames.erase(t.frames.begin(), t.frames.end() - 1);  // from the host's frame on
       ASSERT_EQ(t.frames.back(), FrameOutputs{});
     }},
    {"a rig limit narrowed past the output",
     [](OutputGlide& t) { t.e.setRigDofLimit(0, -40, -10); }},
    {"a rig limit widened past a clipped output",
     [](OutputGlide& t) {
       t.e.setRigDofLimit(1, -5, 5);
       t.ticks(static_cast<int>(2 * kFadeMs));
       t.frames.erase(t.frames.begin(), t.frames.end() - 1);  // from the last clipped frame
       t.e.setRigDofLimit(1, -40, 40);
     }},
    {"the game dropped and found again",
     [](OutputGlide& t) {
       dropGameSource(t.e);
       t.ticks(50);  // searching: the silent game's port is not open
       t.e.gameSources.connected[testing::kSilentGame] = 1;
       t.e.gameConnected = true;
       t.e.outputHold = false;
     }},
};

INSTANTIATE_TEST_SUITE_P(Engine, OutputGlideTable, ::testing::ValuesIn(kTransitions),
                         [](const ::testing::TestParamInfo<Transition>& info) {
                           std::string n;
                           for (const char* c = info.param.name; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) n += *c;
                           return n;
                         });

int refusalLines() {
  std::ifstream in(base::ErrorLog::logFolder() + "/errorlog.txt");
  int n = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("SetRigDofLimitValue(4, ") != std::string::npos &&
        line.find("refused") != std::string::npos)
      ++n;
  return n;
}

TEST_F(OutputGlide, RefusedRigLimitsLeaveTheLimitAndAreLoggedOnce) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double min, max;
  } refused[] = {{kNaN, 12}, {-12, kNaN}, {-kInf, 12},  {-12, kInf},
                 {10, -10},  {-1e39, 12}, {-12, 3.5e38}};
  e.setRigDofLimit(4, -12, 12);
  const int before = refusalLines();
  for (int round = 0; round < 2; ++round)
    for (const auto& r : refused) {
      e.setRigDofLimit(4, r.min, r.max);
      EXPECT_EQ(e.rigLimits[4].min.load(), -12.0) << r.min << " " << r.max;
      EXPECT_EQ(e.rigLimits[4].max.load(), 12.0) << r.min << " " << r.max;
    }
  EXPECT_EQ(refusalLines(), before + 1) << "one line for the whole burst";
  // A good limit in between lets the next refusal be logged again.
  e.setRigDofLimit(4, -11, 11);
  e.setRigDofLimit(4, 5, -5);
  EXPECT_EQ(refusalLines(), before + 2);
  // The largest bounds single precision carries are taken.
  e.setRigDofLimit(4, -3.4e38, 3.4e38);
  EXPECT_EQ(e.rigLimits[4].max.load(), 3.4e38);
}

// Cues far past single precision under the widest limits the frame takes:
// every frame stays finite.
TEST_F(OutputGlide, HugeCuesUnderTheWidestLimitsStayFinite) {
  auto ctx = e.cueContext();
  ASSERT_TRUE(cueing::installFilterString(
      ctx, 0, 0, "GAIN(GAIN(VALUE;100000000000000000000);100000000000000000000)"));
  ASSERT_TRUE(cueing::installFilterString(
      ctx, 0, 10, "GAIN(GAIN(VALUE;100000000000000000000);100000000000000000000)"));
  for (int a = 0; a < 6; ++a) e.setRigDofLimit(a, -3.4e38, 3.4e38);
  ticks(static_cast<int>(2 * kFadeMs));
  ASSERT_GT(frames.size(), 100u);
  for (const FrameOutputs& f : frames)
    for (double v : f) ASSERT_TRUE(std::isfinite(v));
  EXPECT_GT(std::fabs(frames.back()[0]), 1e38) << "sway sits at its limit";
}

}  // namespace
}  // namespace vr::engine
