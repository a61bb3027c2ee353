/*
 * Runs hand-made frame sequences through stepBoundViolation, where an empty string means the bound
 * holds, and checks both the verdict and the wording of a violation. The two frame readers are
 * held to one expected result: an encoded controller frame and a rigsim text line must give equal
 * outputs.
 */
#include "link/testing/step_bound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "link/controller_frame.h"

namespace vr::link::testing {
namespace {

// Frames of one output (surge) only, the others at 0.
std::vector<FrameOutputs> surge(std::initializer_list<double> values) {
  std::vector<FrameOutputs> frames;
  for (double v : values) {
    FrameOutputs f{};
    f[1] = v;
    frames.push_back(f);
  }
  return frames;
}

// A fade from `from` to `to` over `fadeMs` in ticks of `frameMs`.
std::vector<FrameOutputs> fade(double from, double to, double fadeMs, double frameMs) {
  std::vector<FrameOutputs> frames;
  // Running one tick past fadeMs ends the sequence on frames that hold `to`, with min keeping p at
  // 1. With 4000 and 2 the last ticks are 4000 and 4002.
  for (double t = 0; t <= fadeMs + frameMs; t += frameMs) {
    const double p = std::min(1.0, t / fadeMs);
    FrameOutputs f{};
    f[1] = from + (to - from) * p;
    f[6] = std::floor(255 * p);  // the belt, a truncated count
    frames.push_back(f);
  }
  return frames;
}

// From 16.28 to -9 the travel is 25.28, so `exact` allows 25.28 x 2 / 4000 = 0.01264 a frame; the
// 1 s fade moves 0.05056 and breaks it. The largest step of the jump is 7.24, which surge's live
// step of 7.3 covers.
TEST(StepBound, AFadeOverTheFadeTimeHoldsAndAJumpDoesNot) {
  const StepBound exact{4000.0, 2.0, {}};
  struct Case {
    const char* what;
    std::vector<FrameOutputs> frames;
    StepBound bound;
    bool holds;
  } cases[] = {
      {"a 4 s fade in 2 ms ticks", fade(16.28, -9.0, 4000, 2), exact, true},
      {"the same fade in 10 ms ticks against the default frame time",
       fade(16.28, -9.0, 4000, 10),
       {},
       true},
      {"a 1 s fade against a 4 s fade time", fade(16.28, -9.0, 1000, 2), exact, false},
      // The refused-then-accepted filter: 16.28 -> 9.03 in one frame.
      {"a jump of 7.25", surge({16.28, 16.27, 9.03, 9.03}), {}, false},
      {"the same steps as live telemetry makes them",
       surge({16.28, 16.27, 9.03, 9.03}),
       {4000, 10, {0, 7.3}},
       true},
      {"still frames", surge({3, 3, 3}), exact, true},
  };
  for (const Case& c : cases) {
    const std::string v = stepBoundViolation(c.frames, c.bound);
    EXPECT_EQ(v.empty(), c.holds) << c.what << ": " << v;
  }
}

TEST(StepBound, NamesTheFirstBrokenStepAndRefusesNonFiniteValues) {
  // The travel of 40 allows 40 x 10 / 4000 = 0.1 a frame, so the step of 0.001 passes and the next
  // one is reported. Frames count from 0.
  const std::string v = stepBoundViolation(surge({0, 0.001, 40, 40}), {});
  EXPECT_NE(v.find("frame 2: surge 0.0010 -> 40.0000"), std::string::npos) << v;
  for (double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
    // Live steps of 1e9 leave no finite step here to complain about, so the message must come from
    // the value itself.
    const std::string n = stepBoundViolation(surge({0, bad, 0}), {4000, 10, {1e9, 1e9}});
    EXPECT_NE(n.find("frame 1: surge is"), std::string::npos) << n;
  }
}

TEST(StepBound, ReadsEngineFramesAndRigsimLines) {
  // Pitch -12 is cut to its limit of -10, and the belt's 255.9 is truncated to 255.
  const double cues[kFrameCueCount] = {1.5, -2.25, 3, 0, 0, -12, 0, 0, 0, 0, 255.9,
                                       0,   0,     0, 0, 0, 0,   0, 0, 0, 0, 7};
  const RigAxisLimit limits[kFrameRigAxes] = {{-40, 40}, {-40, 40}, {-30, 30},
                                              {-15, 15}, {-12, 12}, {-10, 10}};
  std::uint8_t frame[kControllerFrameSize];
  buildControllerFrame(cues, limits, frame);
  const FrameOutputs f = frameOutputs(frame);
  const FrameOutputs expected = {1.5, -2.25, 3, 0, 0, -10, 255, 7};
  EXPECT_EQ(f, expected);

  const auto line = rigsimFrame(
      "rigsim COM7: FC sway 1.5000 surge -2.2500 heave 3.0000 yaw 0.0000 roll 0.0000 pitch "
      "-10.0000 belt 255 wind 7");
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, expected);
  const auto nan =
      rigsimFrame("rigsim COM7: FC sway nan surge 0 heave 0 yaw 0 roll 0 pitch 0 belt 0 wind 0");
  // A NaN still counts as a frame, so the bound check gets to see it.
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan((*nan)[0]));
  EXPECT_FALSE(rigsimFrame("rigsim COM7: command 'report'").has_value());
  EXPECT_FALSE(rigsimFrame("rigsim COM7: FC sway 1 surge").has_value());
}

}  // namespace
}  // namespace vr::link::testing
