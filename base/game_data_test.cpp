/*
 * Checks the channel tables against rows written out by hand, since names, conventions and enum
 * are separate lists joined only by the rule that slot k sits at entry k - 1. Units are asked for
 * through both channelUnit and channelUnitTable, which must agree, and a fresh GameData is read
 * last.
 */
#include "base/game_data.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vr::base {
namespace {

// Slots are plain numbers here, so names shifted by one fail even if the enum shifted with them:
// slot 12 must read entry 11.
TEST(ChannelTable, NamesPairWithSlotsOffsetByOne) {
  struct Row {
    int slot;
    const char* name;
  } rows[] = {{1, "lateral_speed"},    {3, "lateral_accel_g"}, {12, "vertica_gravi"},
              {13, "yaw_position"},    {20, "pitch_speed"},    {22, "fr_lft_susp_pos"},
              {28, "speed"},           {32, "ldg_gear"},       {33, "spd_brakes"},
              {34, "simtools_axis1a"}, {41, "simtools_axis4b"}};
  for (const auto& r : rows) EXPECT_STREQ(channelNames[r.slot - 1], r.name) << r.slot;
}

// The array's size is fixed, so a name left out of the initializer would leave a null pointer in
// entry 43.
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

TEST(ChannelConventions, EveryEntryHasTextsAndTheAccelerationsAreMetresPerSecondSquared) {
  for (int i = 0; i < kChannelNames; ++i) {
    ASSERT_NE(channelConventions[i].unit, nullptr) << i;
    ASSERT_NE(channelConventions[i].positive, nullptr) << i;
  }
  struct Row {
    int slot;
    const char* unit;
    const char* positive;
  } rows[] = {{lateral_accel_g, "m/s^2", "right"},
              {longitu_gravi, "m/s^2", "forward"},
              {vertica_accel_g, "m/s^2", "up"},
              {longitu_speed, "m/s", "forward"},
              {yaw_position, "deg", "right turn"},
              {roll_speed, "deg/s", "right side down"},
              {pitch_accel, "deg/s^2", "nose up"},
              {speed, "m/s", ""},
              {rpm, "rpm", ""},
              {fr_lft_susp_pos, "", ""}};
  for (const auto& r : rows) {
    EXPECT_STREQ(channelConventions[r.slot - 1].unit, r.unit) << channelNames[r.slot - 1];
    EXPECT_STREQ(channelConventions[r.slot - 1].positive, r.positive) << channelNames[r.slot - 1];
  }
}

TEST(ChannelConventions, AGameThatDepartsGetsItsOwnUnitAndEveryOtherTheConventions) {
  // Game 10 departs for yaw_speed but not roll_position, and game 7 only for yaw_position, so its
  // yaw_speed stays in deg/s.
  struct Row {
    int slot;
    int gameId;
    const char* unit;
  } rows[] = {{yaw_speed, 10, "rad/s"},
              {pitch_speed, 10, "rad/s"},
              {roll_position, 10, "deg"},
              {yaw_speed, 7, "deg/s"},
              {speed, 0, "mph"},
              {speed, 5, "m/s"},
              {speed, -1, "m/s"},
              {yaw_speed, 1000, "deg/s"},
              {0, 10, ""},
              {42, 0, ""}};
  for (const auto& r : rows) {
    EXPECT_STREQ(channelUnit(r.slot, r.gameId), r.unit) << r.slot << " game " << r.gameId;
    // Slot 0 would index entry -1, so rows outside 1..41 go to channelUnit alone.
    if (r.slot >= 1 && r.slot <= simtools_axis4b)
      EXPECT_STREQ(channelUnitTable(r.gameId)[r.slot - 1], r.unit)
          << r.slot << " game " << r.gameId;
  }
  // 63 is the last id with a table of its own; 64 and -1 share the common one.
  for (int id : {-1, 0, 10, 63, 64})
    for (int k = 0; k < kChannelNames; ++k)
      ASSERT_NE(channelUnitTable(id)[k], nullptr) << id << " " << k;
  for (int i = 0; i < channelDepartureCount; ++i) {
    const ChannelDeparture& d = channelDepartures[i];
    // UnitTables writes at slot - 1 without checking the slot, so each departure must stay in
    // range.
    EXPECT_TRUE(d.slot >= 1 && d.slot <= simtools_axis4b) << i;
    EXPECT_GT(std::strlen(d.note), 0u) << i;
  }
}

TEST(GameDataRecord, StartsAllZero) {
  // The zeros come from the member initializers; without them this local would hold indeterminate
  // values.
  GameData d;
  EXPECT_EQ(d.timeFrame, 0.0);
  for (double v : d.values) EXPECT_EQ(v, 0.0);
  for (double v : d.cueOutput) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace vr::base
