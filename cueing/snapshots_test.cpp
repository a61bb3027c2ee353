// The per-tick recorder and the host's drains, driven tick by tick.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "cueing/cue_test_support.h"

namespace vr::cueing {
namespace {

using testing::CueRig;
namespace ch = base;

struct Drained {
  void* block = nullptr;
  // Starts at -1, a count no drain reports, so a take that never wrote its count cannot pass for
  // an empty history, which reports 0.
  int count = -1;
  // Runs also when a failed ASSERT leaves the test early, and after an empty drain, whose null
  // block freeSnapshots accepts.
  ~Drained() { freeSnapshots(block); }
};

Drained drainCalculation(CueRig& rig) {
  Drained d;
  d.block = takeSnapshots(rig.calculationHistory, rig.calculationLock, &d.count);
  return d;
}

Drained drainAcceleration(CueRig& rig) {
  Drained d;
  d.block = takeSnapshots(rig.accelerationHistory, rig.accelerationLock, &d.count);
  return d;
}

// Views the block as one flat run of doubles: record i starts at i * 23 in a calculation block
// (184 bytes / 8) and at i * 43 in an acceleration block (344 / 8).
const double* records(const Drained& d) { return static_cast<const double*>(d.block); }

TEST(Snapshots, SecondDrainInSameTickIsEmpty) {
  auto rig = std::make_unique<CueRig>();
  for (int k = 0; k < 3; ++k) rig->tick();
  Drained first = drainCalculation(*rig);
  Drained second = drainCalculation(*rig);
  EXPECT_EQ(first.count, 3);
  EXPECT_NE(first.block, nullptr);
  EXPECT_EQ(second.count, 0);
  EXPECT_EQ(second.block, nullptr);

  Drained accFirst = drainAcceleration(*rig);
  Drained accSecond = drainAcceleration(*rig);
  EXPECT_EQ(accFirst.count, 3) << "each history drains on its own";
  EXPECT_EQ(accSecond.count, 0);
  EXPECT_EQ(accSecond.block, nullptr);
}

TEST(Snapshots, LongSilenceKeepsNewestHundredFiftyOldestFirst) {
  auto rig = std::make_unique<CueRig>();
  ASSERT_TRUE(rig->install(0, 21, "VALUE"));
  // The ring holds 150 records, so ticks 1 to 50 are pushed out and record i must carry tick 51 +
  // i, ending with 51 + 149 = 200.
  for (int k = 1; k <= 200; ++k) {
    rig->data.values[ch::speed] = k;  // wind cue follows the tick number
    rig->data.values[ch::lateral_speed] = k;
    rig->tick(0, 1e9);
  }
  Drained calc = drainCalculation(*rig);
  Drained acc = drainAcceleration(*rig);
  ASSERT_EQ(calc.count, 150);
  ASSERT_EQ(acc.count, 150);
  for (int i = 0; i < 150; ++i) {
    EXPECT_EQ(records(calc)[i * 23 + 21], 51 + i) << "calculation record " << i;
    EXPECT_EQ(records(acc)[i * 43 + ch::lateral_speed], 51 + i) << "acceleration record " << i;
  }

  // After a drain the ring starts over cleanly.
  rig->data.values[ch::lateral_speed] = 1000;
  rig->tick();
  Drained again = drainAcceleration(*rig);
  ASSERT_EQ(again.count, 1);
  EXPECT_EQ(records(again)[ch::lateral_speed], 1000);
}

TEST(Snapshots, RecordLayoutAndPositionSnapshot) {
  // Distinct cues everywhere: SETVALUE(VALUE;a+1) on every profile-0 axis.
  auto rig = std::make_unique<CueRig>();
  char text[48];
  for (int a = 0; a <= 21; ++a) {
    std::snprintf(text, sizeof text, "SETVALUE(VALUE;%d)", a + 1);
    ASSERT_TRUE(rig->install(0, a, text));
  }
  // The last slot, 42, gets 142 here; finding 42 in it later shows that the tick wrote the belt
  // sum before the record was taken.
  for (int s = 0; s < ch::kValueSlots; ++s) rig->data.values[s] = 100 + s;
  setBeltMix(rig->cue.profiles, 0, 1, 1.0);
  setBeltMix(rig->cue.profiles, 0, 5, 2.0);
  rig->settle();
  // Throws away what was recorded up to here, so that the single tick below leaves exactly one
  // record in each history.
  drainCalculation(*rig);
  drainAcceleration(*rig);
  rig->tick();

  Drained calc = drainCalculation(*rig);
  Drained acc = drainAcceleration(*rig);
  ASSERT_EQ(calc.count, 1);
  ASSERT_EQ(acc.count, 1);
  const double* c = records(calc);
  for (int j = 0; j < ch::kAxes; ++j) {
    // Elements 11 to 20 come from the AIR cues, the others from the final output, where layers are
    // already added in: element 1 is 2 + 17 = 19.
    double expected = (j >= 11 && j <= 20) ? rig->data.airCues[j] : rig->data.cueOutput[j];
    EXPECT_EQ(c[j], expected) << "element " << j;
  }
  EXPECT_EQ(c[13], 14.0) << "belt component appears as its AIR cue";
  EXPECT_EQ(c[16], 17.0) << "effect layer appears as its AIR cue";
  EXPECT_EQ(c[1], 2.0 + 17.0) << "surge output: axis 1 plus effect layer 16";

  const double* a = records(acc);
  for (int s = 0; s < 42; ++s) EXPECT_EQ(a[s], 100 + s) << "slot " << s;
  // Axis 11's cue 12 at weight 1.0 plus axis 14's cue 15 at weight 2.0 gives 12 + 30 = 42.
  EXPECT_EQ(a[42], 12.0 * 1.0 + 15.0 * 2.0) << "last element is the belt sum";
  EXPECT_EQ(a[42], rig->data.values[ch::kBeltSumSlot]);
  EXPECT_EQ(c[10], 11.0) << "axis 10 itself is SETVALUE 11 here";

  EXPECT_EQ(std::memcmp(rig->positionSnapshot.v, c, sizeof rig->positionSnapshot.v), 0)
      << "position snapshot equals the newest record";
}

TEST(Snapshots, FreeReleasesEitherKindAndNull) {
  // Under ASan a mismatched or double release fails this test.
  auto rig = std::make_unique<CueRig>();
  rig->tick();
  rig->tick();
  int n = 0;
  void* calc = takeSnapshots(rig->calculationHistory, rig->calculationLock, &n);
  ASSERT_EQ(n, 2);
  // Reusing n is fine: taking one history leaves the other's two records in place.
  void* acc = takeSnapshots(rig->accelerationHistory, rig->accelerationLock, &n);
  ASSERT_EQ(n, 2);
  freeSnapshots(acc);
  freeSnapshots(calc);
  freeSnapshots(nullptr);
}

}  // namespace
}  // namespace vr::cueing
