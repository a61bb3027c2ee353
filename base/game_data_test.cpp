#include "base/game_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vr::base {
namespace {

TEST(ChannelTable, NamesPairWithSlotsOffsetByOne) {
  struct Row {
    int slot;
    const char* name;
  } rows[] = {{1, "lateral_speed"},  {3, "lateral_accel_g"}, {12, "vertica_gravi"},
              {13, "yaw_position"},  {20, "pitch_speed"},    {22, "fr_lft_susp_pos"},
              {28, "speed"},         {32, "ldg_gear"},       {33, "spd_brakes"},
              {34, "simtools_axis1a"}, {41, "simtools_axis4b"}};
  for (const auto& r : rows) EXPECT_STREQ(channelNames[r.slot - 1], r.name) << r.slot;
}

TEST(ChannelTable, TailEntriesAreEmptyTextsNotNull) {
  for (int i = 41; i < kChannelNames; ++i) {
    ASSERT_NE(channelNames[i], nullptr) << i;
    EXPECT_EQ(std::strlen(channelNames[i]), 0u) << i;
  }
  for (int i = 0; i < 41; ++i) EXPECT_GT(std::strlen(channelNames[i]), 0u) << i;
}

TEST(ChannelTable, EnumMatchesTheTable) {
  EXPECT_STREQ(channelNames[lateral_accel_g - 1], "lateral_accel_g");
  EXPECT_STREQ(channelNames[roll_position - 1], "roll_position");
  EXPECT_STREQ(channelNames[pitch_position - 1], "pitch_position");
  EXPECT_STREQ(channelNames[rpm - 1], "rpm");
}

TEST(GameDataRecord, StartsAllZero) {
  GameData d;
  EXPECT_EQ(d.timeFrame, 0.0);
  for (double v : d.values) EXPECT_EQ(v, 0.0);
  for (double v : d.cueOutput) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace vr::base
