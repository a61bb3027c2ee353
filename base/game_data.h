#pragma once
// The one telemetry record every reader fills and everything downstream reads.
// The game-source thread is its only writer; host threads read the live
// arrays through the pointers the exports hand out, without a lock, so every
// field is a plain aligned double written in one store.

namespace vr::base {

inline constexpr int kValueSlots = 43;    // slot 0 unused, 1..41 channels, 42 belt sum
inline constexpr int kChannelNames = 44;  // entries 41..43 are empty texts
inline constexpr int kAxes = 23;          // cue axes 0..22
inline constexpr int kBeltSumSlot = 42;

struct GameData {
  double timeFrame = 0;     // ms between the reader's last two updates
  double gameTimeStep = 0;  // game-clock step between the last two packets, ms
  double gameTime = 0;      // game clock of the last packet, s
  double values[kValueSlots] = {};
  double cueOutput[kAxes] = {};
  double previousValues[kAxes] = {};
  double fadeSnapshot[kAxes] = {};
  double airCues[kAxes] = {};
  double groundCues[kAxes] = {};
};

// Channel k (1..41) is named by entry k - 1. Entries 41..43 point at empty
// texts, never null, so a host may take the length of any entry.
extern const char* const channelNames[kChannelNames];

// Slot numbers used by the readers and the cue tables.
enum Channel : int {
  lateral_speed = 1, lateral_accel, lateral_accel_g, lateral_gravi,
  longitu_speed, longitu_accel, longitu_accel_g, longitu_gravi,
  vertica_speed, vertica_accel, vertica_accel_g, vertica_gravi,
  yaw_position, yaw_speed, yaw_accel,
  roll_position, roll_speed, roll_accel,
  pitch_position, pitch_speed, pitch_accel,
  fr_lft_susp_pos, fr_rgt_susp_pos, re_lft_susp_pos, re_rgt_susp_pos,
  engine_torque, rpm, speed, stall, flaps, ldg_gear_turb, ldg_gear, spd_brakes,
  simtools_axis1a, simtools_axis2a, simtools_axis3a, simtools_axis4a,
  simtools_axis1b, simtools_axis2b, simtools_axis3b, simtools_axis4b,
};

}  // namespace vr::base
