/*
 * Compares built frames with a table of expected bytes, then probes the two scalar bounding
 * functions directly. Each table row lists just the cues and limits that matter; the parameterised
 * test expands them into full zeroed arrays, builds the frame and compares it with the parsed hex
 * text.
 */
#include "link/controller_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "link/test_bytes.h"

namespace vr::link {
namespace {

using testing::Bytes;
using testing::hex;

// Axis 10 feeds the belt field and axis 21 the wind field; indexes 0 to 5 are the rig axes. An
// axis without a limit entry is held to 0 by its (0, 0) pair.
struct FrameCase {
  std::string name;
  std::vector<std::pair<int, double>> cues;          // (axis, value); the rest 0
  std::vector<std::pair<int, RigAxisLimit>> limits;  // (axis, limit); the rest (0, 0)
  const char* expected;                              // all 36 bytes
};

// Must stay above kCases: globals in one source file are initialised in order of definition, and
// the table copies this value.
const double kNaN = std::nan("");

// Floats appear low byte first, so 0.2 reads CD CC 4C 3E. In the first row 0.25 is cut to 0.2,
// -0.3 is raised to -0.1, 0.05 passes, and 5.0 on axis 3 becomes 0 for lack of a limit. In the
// crossed row the minimum is 0.5 and the maximum 0.1: 0.3 lies below the minimum and gives 0.5,
// while 0.7 does not and gives 0.1.
const std::vector<FrameCase> kCases = {
    {"LimitsBoundTheRigAxes",
     {{0, 0.25}, {1, -0.3}, {2, 0.05}, {3, 5.0}, {10, 50.9}, {21, 100.0}},
     {{0, {-0.1, 0.2}}, {1, {-0.1, 0.2}}, {2, {-0.1, 0.2}}},
     "FC FC  CD CC 4C 3E  CD CC CC BD  CD CC 4C 3D  00 00 00 00  00 00 00 00  00 00 00 00"
     "  00 00 00 32  00 00 00 64  0A 0D"},
    {"ZeroLimitsSendZerosWhateverTheCues",
     {{0, 1.0}, {1, -2.0}, {2, 3.0}, {3, -4.0}, {4, 5.0}, {5, -6.0}},
     {},
     "FC FC  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
     "  00 00 00 00  00 00 00 00  0A 0D"},
    {"CrossedBoundsTestTheMinimumFirstAndNaNPassesThrough",
     {{0, kNaN}, {4, 0.3}, {5, 0.7}},
     {{0, {-1.0, 1.0}}, {4, {0.5, 0.1}}, {5, {0.5, 0.1}}},
     "FC FC  00 00 C0 7F  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 3F  CD CC CC 3D"
     "  00 00 00 00  00 00 00 00  0A 0D"},
    {"CountsAreClampedToZeroAndAllOnes",
     {{10, -5.0}, {21, 1e12}},
     {},
     "FC FC  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
     "  00 00 00 00  FF FF FF FF  0A 0D"},
    {"SinglePrecisionRoundsBeforeTruncation",
     // 2^24 + 1 is not a float; 2^32 - 1 rounds up to 2^32; the float below
     // 2^32 is 2^32 - 256.
     {{1, 16777217.0}, {10, 16777217.0}, {21, 4294967040.0}},
     {{1, {0.0, 1e9}}},
     "FC FC  00 00 00 00  00 00 80 4B  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
     "  01 00 00 00  FF FF FF 00  0A 0D"},
    {"NaNCountIsZeroAndFractionsTruncate",
     {{10, kNaN}, {21, 255.99}},
     {},
     "FC FC  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
     "  00 00 00 00  00 00 00 FF  0A 0D"},
    {"AllOnesFromTheLargestUint32",
     {{10, 4294967295.0}, {21, 4294967296.0 * 8}},
     {},
     "FC FC  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00  00 00 00 00"
     "  FF FF FF FF  FF FF FF FF  0A 0D"},
};

class ControllerFrameBytes : public ::testing::TestWithParam<FrameCase> {};

TEST_P(ControllerFrameBytes, MatchTheTable) {
  const FrameCase& c = GetParam();
  double cues[kFrameCueCount] = {};
  for (auto [axis, v] : c.cues) cues[axis] = v;
  RigAxisLimit limits[kFrameRigAxes] = {};
  for (auto [axis, l] : c.limits) limits[axis] = l;
  Bytes frame(kControllerFrameSize + 4, 0xEE);  // guard bytes after the frame
  buildControllerFrame(cues, limits, frame.data());
  const Bytes expected = hex(c.expected);
  // A mistyped row stops here, before its bytes are compared with the frame.
  ASSERT_EQ(expected.size(), kControllerFrameSize);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + kControllerFrameSize), expected);
  // The four guard bytes must keep their fill value, which shows that the builder wrote nothing
  // just past the end.
  EXPECT_EQ(Bytes(frame.begin() + kControllerFrameSize, frame.end()), Bytes(4, 0xEE));
}

// The row name becomes part of the test name, so each must be unique and keep to letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Table, ControllerFrameBytes, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

TEST(ControllerFrame, CountEdges) {
  EXPECT_EQ(frameCount(50.9), 50u);
  EXPECT_EQ(frameCount(-0.5), 0u);
  EXPECT_EQ(frameCount(-INFINITY), 0u);
  // Infinity is first capped to 2^32 and then saturates, whereas minus infinity above is caught by
  // the negative test.
  EXPECT_EQ(frameCount(INFINITY), 0xFFFFFFFFu);
  EXPECT_EQ(frameCount(kNaN), 0u);
}

TEST(ControllerFrame, RigAxisEdges) {
  EXPECT_FLOAT_EQ(limitRigAxis(0.25, -0.1, 0.2), 0.2f);
  EXPECT_FLOAT_EQ(limitRigAxis(-0.3, -0.1, 0.2), -0.1f);
  EXPECT_FLOAT_EQ(limitRigAxis(0.15, -0.1, 0.2), 0.15f);
  // NaN compares unequal even to itself, so an equality check could not confirm this result.
  EXPECT_TRUE(std::isnan(limitRigAxis(kNaN, -0.1, 0.2)));
  // a NaN bound never limits: the output passes
  EXPECT_FLOAT_EQ(limitRigAxis(0.3, kNaN, kNaN), 0.3f);
}

}  // namespace
}  // namespace vr::link
