#include "base/game_data.h"

#include <iterator>

namespace vr::base {

const char* const channelNames[kChannelNames] = {
    "lateral_speed",
    "lateral_accel",
    "lateral_accel_g",
    "lateral_gravi",
    "longitu_speed",
    "longitu_accel",
    "longitu_accel_g",
    "longitu_gravi",
    "vertica_speed",
    "vertica_accel",
    "vertica_accel_g",
    "vertica_gravi",
    "yaw_position",
    "yaw_speed",
    "yaw_accel",
    "roll_position",
    "roll_speed",
    "roll_accel",
    "pitch_position",
    "pitch_speed",
    "pitch_accel",
    "fr_lft_susp_pos",
    "fr_rgt_susp_pos",
    "re_lft_susp_pos",
    "re_rgt_susp_pos",
    "engine_torque",
    "rpm",
    "speed",
    "stall",
    "flaps",
    "ldg_gear_turb",
    "ldg_gear",
    "spd_brakes",
    "simtools_axis1a",
    "simtools_axis2a",
    "simtools_axis3a",
    "simtools_axis4a",
    "simtools_axis1b",
    "simtools_axis2b",
    "simtools_axis3b",
    "simtools_axis4b",
    "",
    "",
    "",
};

static_assert(simtools_axis4b == 41);

namespace {
constexpr const char* kMs2 = "m/s^2";
}  // namespace

const ChannelConvention channelConventions[kChannelNames] = {
    {"m/s", "right"},  // lateral_speed
    {kMs2, "right"},   // lateral_accel, without gravity
    {kMs2, "right"},   // lateral_accel_g, with gravity
    {kMs2, "right"},   // lateral_gravi, g cos(pitch) sin(roll)
    {"m/s", "forward"},
    {kMs2, "forward"},
    {kMs2, "forward"},
    {kMs2, "forward"},  // longitu_gravi, g sin(pitch)
    {"m/s", "up"},
    {kMs2, "up"},
    {kMs2, "up"},           // vertica_accel_g: about +9.81 standing level
    {kMs2, "up"},           // vertica_gravi, g cos(pitch) cos(roll)
    {"deg", "right turn"},  // yaw_position: heading, clockwise seen from above
    {"deg/s", "right turn"},
    {"deg/s^2", "right turn"},
    {"deg", "right side down"},
    {"deg/s", "right side down"},
    {"deg/s^2", "right side down"},
    {"deg", "nose up"},
    {"deg/s", "nose up"},
    {"deg/s^2", "nose up"},
    // Suspension positions: each game's own scale and sign.
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},     // engine_torque
    {"rpm", ""},  // rpm
    {"m/s", ""},  // speed: the vehicle's speed, never negative
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},  // stall .. spd_brakes
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},
    {"", ""},  // simtools axes
    {"", ""},
    {"", ""},
    {"", ""},
};

// Game ids as getGameID numbers them (the README's game table).
const ChannelDeparture channelDepartures[] = {
    {0, speed, "mph", "X-Plane's data set 3 value 7, the true ground speed in mph"},
    {8, fr_lft_susp_pos, "rad", "NoLimits 2: the angle turned since the previous frame"},
    {8, ldg_gear, "", "NoLimits 2: the ride's frame number"},
    {10, yaw_speed, "rad/s", "iRacing's YawRate as the simulator sends it: + a left turn"},
    {10, roll_speed, "rad/s", "iRacing's RollRate as the simulator sends it"},
    {10, pitch_speed, "rad/s", "iRacing's PitchRate, negated: nose up as pitch_position"},
    // F1's world has y up and its heading turns left, as iRacing's (x
    // forward, y left, z up) does.
    {7, yaw_position, "deg", "F1's yaw: + a left turn"},
    {10, yaw_position, "deg", "iRacing's Yaw: + a left turn"},
};
const int channelDepartureCount = static_cast<int>(std::size(channelDepartures));

const char* channelUnit(int slot, int gameId) {
  if (slot < 1 || slot > simtools_axis4b) return "";
  for (const ChannelDeparture& d : channelDepartures)
    if (d.gameId == gameId && d.slot == slot) return d.unit;
  return channelConventions[slot - 1].unit;
}

namespace {

// Game ids the tables are built for; a larger id gets the convention's.
constexpr int kUnitTableGames = 64;

struct UnitTables {
  const char* common[kChannelNames];
  const char* games[kUnitTableGames][kChannelNames];
  UnitTables() {
    for (int k = 0; k < kChannelNames; ++k) {
      common[k] = channelConventions[k].unit;
      for (auto& g : games) g[k] = common[k];
    }
    for (const ChannelDeparture& d : channelDepartures)
      if (d.gameId >= 0 && d.gameId < kUnitTableGames) games[d.gameId][d.slot - 1] = d.unit;
  }
};

}  // namespace

const char* const* channelUnitTable(int gameId) {
  static const UnitTables tables;  // built on first use; thread-safe
  return gameId >= 0 && gameId < kUnitTableGames ? tables.games[gameId] : tables.common;
}

}  // namespace vr::base
