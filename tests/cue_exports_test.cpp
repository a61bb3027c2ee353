// The cue, fade, limit and snapshot exports as a host calls them, with no
// game-source loop running. Its own process: the first export call here
// builds the engine, so the start values are really the start values.
#include <gtest/gtest.h>

#include "include/vellorapid.h"

namespace {

// Must run first: nothing has touched the engine yet.
TEST(CueExports, A_StartValues) {
  EXPECT_EQ(getactiveProfil(), 0);
  EXPECT_EQ(getTransitionStatus(), 100.0);
  EXPECT_EQ(getProfilAirTransitionStatus(), 100.0);
  EXPECT_EQ(getProfilGrdTransitionStatus(), 0.0);
  for (int which = 0; which < 4; ++which) {
    double* data = nullptr;
    int count = 0;
    getMotionCueData(which, &data, &count);
    ASSERT_NE(data, nullptr) << which;
    ASSERT_EQ(count, 23);
    for (int i = 0; i < 23; ++i) EXPECT_EQ(data[i], 0.0) << which << "/" << i;
  }
  double* pos = GetPositionSnapshot();
  ASSERT_NE(pos, nullptr);
  for (int i = 0; i < 23; ++i) EXPECT_EQ(pos[i], 0.0);
  int count = -1;
  EXPECT_EQ(GetCalculationSnapshots(&count), nullptr);
  EXPECT_EQ(count, 0);
  count = -1;
  EXPECT_EQ(GetAccelerationSnapshots(&count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST(CueExports, CueArraysAreLiveAndDistinct) {
  double* arrays[4];
  for (int which = 0; which < 4; ++which) {
    int count = 0;
    getMotionCueData(which, &arrays[which], &count);
    double* again = nullptr;
    getMotionCueData(which, &again, &count);
    EXPECT_EQ(again, arrays[which]) << "the live array, not a copy";
  }
  for (int i = 0; i < 4; ++i)
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(arrays[i], arrays[j]);

  double sentinel = 1.0;
  double* data = &sentinel;
  int count = 99;
  for (int which : {4, -1, 100}) {
    getMotionCueData(which, &data, &count);
    EXPECT_EQ(data, &sentinel) << which;
    EXPECT_EQ(count, 99) << which;
  }
  EXPECT_EQ(GetPositionSnapshot(), GetPositionSnapshot());
}

TEST(CueExports, InstallsRefuseOutOfRangeAndAlwaysStartTheFade) {
  const struct {
    int profile, axis;
    const char* text;
    int result;
  } cases[] = {
      {0, 0, "VALUE", 1},  {1, 22, "GAIN(VALUE;2)", 1}, {2, 0, "VALUE", 0}, {0, 23, "VALUE", 0},
      {-1, 0, "VALUE", 0}, {0, 0, "GAIN(VALUE)", 0},    {0, 0, nullptr, 0},
  };
  // No loop runs here, so the fade started by the first install never ends;
  // the unit tests check every case's fade on a driven tick.
  ASSERT_EQ(getTransitionStatus(), 100.0);
  for (const auto& c : cases) {
    EXPECT_EQ(setcheckFilterstring(c.profile, c.axis, c.text), c.result)
        << c.profile << "/" << c.axis << " " << (c.text ? c.text : "(null)");
    EXPECT_EQ(getTransitionStatus(), 0.0);
  }
}

TEST(CueExports, SettersIgnoreOutOfRangeArguments) {
  // None of these may write outside its table; ASan would see it.
  setActiveAxis(5, 5, 0);
  setActiveAxis(0, 23, 0);
  setActiveAxis(0, -1, 0);
  setBelt_Mix(0, 43, 1.0);
  setBelt_Mix(0, -1, 1.0);
  setBelt_Mix(-1, 1, 1.0);
  SetInputDofLimitValue(23, -1, 1);
  SetInputDofLimitValue(0xFFFFFFFFu, -1, 1);
  SetRigDofLimitValue(23, -1, 1);
  SetRigDofLimitValue(-1, -1, 1);
  EXPECT_EQ(getTransitionStatus(), 0.0) << "setActiveAxis starts the fade even when ignored";
  EXPECT_EQ(getactiveProfil(), 0);
}

TEST(CueExports, SnapshotGettersSurviveNullCountAndFreeNull) {
  EXPECT_EQ(GetCalculationSnapshots(nullptr), nullptr);
  EXPECT_EQ(GetAccelerationSnapshots(nullptr), nullptr);
  FreeCalculationSnapshots(nullptr);
  FreeAccelerationSnapshots(nullptr);
  EXPECT_EQ(reinterpret_cast<void*>(&FreeAccelerationSnapshots),
            reinterpret_cast<void*>(&FreeCalculationSnapshots));
}

}  // namespace
