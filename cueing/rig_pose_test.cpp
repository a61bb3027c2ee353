#include "cueing/rig_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "platform/process.h"
#include "platform/shared_memory.h"

// The block is read the way a motion-cancellation program reads it: by a
// second process (this executable in a child mode) that opens the name and
// decodes six little-endian doubles.
//   --pose <name> <16 hex digits> x6   the six values, bit for bit, and the
//                                      rest of the 512 bytes zero
//   --absent <name>                    no block of that name exists
// Each test uses a block name of its own, so the engine tests running beside
// these (which open the real "Local\motionRigPose") never meet them.
namespace {

double readLe(const unsigned char* p) {
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::string bitsHex(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

int childMain(int argc, char** argv) {
  using vr::platform::SharedMemory;
  const std::string mode = argv[1];
  SharedMemory m;
  if (mode == "--absent" && argc == 3) return m.openExisting(argv[2], false) ? 5 : 0;
  if (mode == "--pose" && argc == 9) {
    if (!m.openExisting(argv[2], false)) return 2;
    const auto* p = static_cast<const unsigned char*>(m.mapView(512, false));
    if (!p) return 3;
    for (int i = 0; i < 6; ++i)
      if (bitsHex(readLe(p + 8 * i)) != argv[3 + i]) return 10 + i;
    for (int i = 48; i < 512; ++i)
      if (p[i] != 0) return 4;
    return 0;
  }
  return 9;
}

}  // namespace

namespace vr::cueing {
namespace {

class RigPoseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    pose.rigPoseName = std::string("Local\\vr_rig_pose_") + info->name();
  }
  void TearDown() override { activateMotionCancel(pose, active, false); }

  // What a second process reads from the block, bit for bit.
  int childSees(const double (&v)[6]) {
    std::vector<std::string> argv = {platform::selfExecutablePath(), "--pose", pose.rigPoseName};
    for (double x : v) argv.push_back(bitsHex(x));
    return platform::runProcess(argv);
  }
  // An in-process reader of the same block.
  const unsigned char* reader() {
    if (!peek.isOpen() && !peek.openExisting(pose.rigPoseName, false)) return nullptr;
    return static_cast<const unsigned char*>(peek.view() ? peek.view() : peek.mapView(512, false));
  }

  RigPose pose;
  std::atomic<bool> active{false};
  platform::SharedMemory peek;
  double cues[23] = {0.1, -0.2, 0.3, -0.4, 0.5, -0.6};
};

TEST_F(RigPoseTest, StartValues) {
  RigPose fresh;
  EXPECT_EQ(fresh.rigPoseName, "Local\\motionRigPose");
  EXPECT_EQ(fresh.rigPoseSize, 512);
  EXPECT_EQ(fresh.motionCancelFilter.load(), 60.0);
  EXPECT_EQ(fresh.motionCancelGain.load(), 1.0);
  for (int i = 0; i < kRigPoseAxes; ++i) EXPECT_EQ(fresh.axisScale[i].load(), 1.0) << i;
  EXPECT_FALSE(fresh.rigPoseMapping.isOpen());
}

// The factors turn controller units into the client's: a second process
// reads gain x factor x output on each axis; a refused factor (another
// axis, not finite) changes nothing; factors hold across off and on and
// are taken while motion cancel is off.
TEST_F(RigPoseTest, AxisFactorsScaleEachAxisAndRefuseWhatIsNotANumberOrAnAxis) {
  const double factors[6] = {1, 2, 1, -1, -1, -0.5};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(setRigPoseAxisScale(pose, i, factors[i]), 1) << i;
  struct Refused {
    int axis;
    double factor;
  } refused[] = {{-1, 1}, {6, 1}, {23, 1}, {3, std::nan("")}, {4, INFINITY}, {5, -INFINITY}};
  for (const Refused& r : refused)
    EXPECT_EQ(setRigPoseAxisScale(pose, r.axis, r.factor), 0) << r.axis;
  activateMotionCancel(pose, active, true);
  activateMotionCancel(pose, active, false);
  activateMotionCancel(pose, active, true);
  EXPECT_EQ(setGainMotionCancel(pose, active, 2.0), 1);
  EXPECT_EQ(setFilterMotionCancel(pose, active, 1.0), 1);
  writeRigPose(pose, active, cues);
  double expected[6];
  for (int i = 0; i < 6; ++i) expected[i] = 2.0 * factors[i] * cues[i];
  EXPECT_EQ(childSees(expected), 0);
}

TEST_F(RigPoseTest, SecondProcessReadsGainTimesOutputsWithFilterOne) {
  activateMotionCancel(pose, active, true);
  EXPECT_TRUE(active);
  EXPECT_EQ(setGainMotionCancel(pose, active, 2.0), 1);
  EXPECT_EQ(setFilterMotionCancel(pose, active, 1.0), 1);
  writeRigPose(pose, active, cues);
  double expected[6];
  for (int i = 0; i < 6; ++i) expected[i] = 2.0 * cues[i];
  EXPECT_EQ(childSees(expected), 0);
}

TEST_F(RigPoseTest, OffNeverWritesTheBlockTheResetOpened) {
  openRigPoseBlock(pose);  // the loop's reset opens it whatever the switch
  EXPECT_FALSE(active);
  {
    platform::SharedMemory writer;
    ASSERT_TRUE(writer.openExisting(pose.rigPoseName, true));
    auto* p = static_cast<unsigned char*>(writer.mapView(512, true));
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 48);
  }
  for (int i = 0; i < 5; ++i) writeRigPose(pose, active, cues);
  const unsigned char* p = reader();
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 48; ++i) ASSERT_EQ(p[i], 0xAB) << i;
  EXPECT_EQ(pose.rigPoseSmoothed[0], 0.0);
}

TEST_F(RigPoseTest, DefaultFilterIsAFirstOrderLagOf60Ticks) {
  activateMotionCancel(pose, active, true);
  const unsigned char* p = reader();
  ASSERT_NE(p, nullptr);
  for (int n = 1; n <= 120; ++n) {
    writeRigPose(pose, active, cues);
    const double k = 1.0 - std::pow(1.0 - 1.0 / 60.0, n);
    for (int i = 0; i < 6; ++i) ASSERT_NEAR(readLe(p + 8 * i), cues[i] * k, 1e-12) << "tick " << n;
  }
}

TEST_F(RigPoseTest, SettersActOnlyWhileOnAndSwitchingOnResetsTheFilter) {
  EXPECT_EQ(setFilterMotionCancel(pose, active, 10.0), 0);
  EXPECT_EQ(setGainMotionCancel(pose, active, 3.0), 0);
  EXPECT_EQ(pose.motionCancelFilter.load(), 60.0);
  EXPECT_EQ(pose.motionCancelGain.load(), 1.0);
  activateMotionCancel(pose, active, true);
  EXPECT_EQ(setFilterMotionCancel(pose, active, 10.0), 1);
  EXPECT_EQ(setGainMotionCancel(pose, active, 3.0), 1);
  activateMotionCancel(pose, active, false);
  activateMotionCancel(pose, active, true);
  EXPECT_EQ(pose.motionCancelFilter.load(), 60.0);  // reset by switching on
  EXPECT_EQ(pose.motionCancelGain.load(), 3.0);     // kept
}

TEST_F(RigPoseTest, OnTwiceKeepsOneWorkingViewOffTwiceReleasesOnce) {
  activateMotionCancel(pose, active, true);
  void* first = pose.rigPoseMapping.view();
  ASSERT_NE(first, nullptr);
  activateMotionCancel(pose, active, true);
  openRigPoseBlock(pose);  // the reset on top of it
  EXPECT_EQ(pose.rigPoseMapping.view(), first);
  setFilterMotionCancel(pose, active, 1.0);
  writeRigPose(pose, active, cues);
  EXPECT_EQ(childSees({0.1, -0.2, 0.3, -0.4, 0.5, -0.6}), 0);

  activateMotionCancel(pose, active, false);
  EXPECT_FALSE(active);
  EXPECT_FALSE(pose.rigPoseMapping.isOpen());
  EXPECT_EQ(platform::runProcess({platform::selfExecutablePath(), "--absent", pose.rigPoseName}),
            0);
  activateMotionCancel(pose, active, false);
  EXPECT_FALSE(active);
  writeRigPose(pose, active, cues);  // nothing mapped, nothing written
}

TEST_F(RigPoseTest, SmoothedPoseCarriesOverAcrossOffAndOn) {
  activateMotionCancel(pose, active, true);
  setFilterMotionCancel(pose, active, 2.0);
  writeRigPose(pose, active, cues);  // half way: 0.05
  activateMotionCancel(pose, active, false);
  activateMotionCancel(pose, active, true);  // a new block, filter 60 again
  setFilterMotionCancel(pose, active, 2.0);
  writeRigPose(pose, active, cues);  // 0.05 + (0.1 - 0.05) / 2
  const unsigned char* p = reader();
  ASSERT_NE(p, nullptr);
  EXPECT_DOUBLE_EQ(readLe(p), 0.075);
}

TEST_F(RigPoseTest, NonFiniteTargetsAndFiltersBelowOneNeverPoisonThePose) {
  activateMotionCancel(pose, active, true);
  setFilterMotionCancel(pose, active, 1.0);
  writeRigPose(pose, active, cues);
  double bad[23] = {std::nan(""), INFINITY, 0.3, -0.4, 0.5, -0.6};
  writeRigPose(pose, active, bad);
  EXPECT_EQ(childSees({0.1, -0.2, 0.3, -0.4, 0.5, -0.6}), 0);  // axes 0, 1 held
  for (double f : {0.0, -5.0, std::nan(""), 0.5}) {
    setFilterMotionCancel(pose, active, f);
    double next[23] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    writeRigPose(pose, active, next);
    EXPECT_EQ(childSees({1.0, 2.0, 3.0, 4.0, 5.0, 6.0}), 0) << "filter " << f;  // applied as 1
    writeRigPose(pose, active, cues);
  }
}

// The tick writes while a host thread switches on and off: the view is never
// unmapped under the writer (ASan/TSan builds see it if it is).
TEST_F(RigPoseTest, SwitchingWhileTheTickWrites) {
  std::atomic<bool> stop{false};
  std::thread tick([&] {
    while (!stop) writeRigPose(pose, active, cues);
  });
  for (int i = 0; i < 300; ++i) {
    activateMotionCancel(pose, active, true);
    setGainMotionCancel(pose, active, 1.0 + i);
    setRigPoseAxisScale(pose, i % kRigPoseAxes, i % 2 ? -1.0 : 0.5);
    openRigPoseBlock(pose);
    activateMotionCancel(pose, active, false);
  }
  stop = true;
  tick.join();
  EXPECT_FALSE(pose.rigPoseMapping.isOpen());
}

}  // namespace
}  // namespace vr::cueing

int main(int argc, char** argv) {
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0 && std::strncmp(argv[1], "--gtest", 7) != 0)
    return childMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
