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

// The cue axes, named after what each one moves. Their numbers index every
// per-axis array: airCues, groundCues, cueOutput, fadeSnapshot, the filter
// slots and axis switches of both profiles, the input and rig limits; the
// host passes the same numbers to the exports that take an axis.
enum class Axis : int {
  // The rig's six degrees of freedom, evaluated in both profiles.
  sway = 0,
  surge,
  heave,
  yaw,
  roll,
  pitch,
  // Evaluated in both profiles too; summed into roll and pitch.
  lateralTilt,       // lateral force tilted into roll
  longitudinalTilt,  // longitudinal force tilted into pitch
  rollAttitude,      // the vehicle's roll angle into roll
  pitchAttitude,     // the vehicle's pitch angle into pitch
  // Air profile only from here on.
  belt,  // the belt tensioner, fed by the belt sum of the four below
  beltSurge,
  beltHeave,
  beltRoll,
  beltPitch,
  // Effect layers added to the six rig axes; their input is always 0.
  swayEffect,
  surgeEffect,
  heaveEffect,
  yawEffect,
  rollEffect,
  pitchEffect,
  wind,    // the fans
  unused,  // never evaluated; its entries stay 0
};
static_assert(static_cast<int>(Axis::unused) == kAxes - 1);

// An axis as the index of the per-axis arrays.
constexpr int axisIndex(Axis a) { return static_cast<int>(a); }

// A per-axis array (a plain double[kAxes] where the exports hand out its
// address) indexed by Axis.
template <class T>
struct ByAxis {
  T* items;
  constexpr T& operator[](Axis a) const { return items[axisIndex(a)]; }
};
template <class T>
ByAxis(T*) -> ByAxis<T>;

// Channel k (1..41) is named by entry k - 1. Entries 41..43 point at empty
// texts, never null, so a host may take the length of any entry.
extern const char* const channelNames[kChannelNames];

// What a channel's numbers mean, as every reader delivers them unless its
// game is listed among the departures below: the unit (ASCII, "m/s^2",
// "deg/s", ...; "" for a count, a switch or a value in the game's own
// scale) and which way is positive ("" where a sign has no direction).
// The frame is the vehicle's: lateral +right, longitudinal +forward,
// vertical +up; yaw +right turn (clockwise seen from above), roll +right
// side down, pitch +nose up. The `*_accel_g` channels are accelerations
// WITH gravity in m/s^2 (vertical about +9.81 standing level), not in g;
// `*_accel` without gravity, `*_gravi` the gravity component, and
// *_accel_g = *_accel + *_gravi on every axis.
// Entry k - 1 describes slot k, as in channelNames; entries 41..43 are
// empty texts, never null.
struct ChannelConvention {
  const char* unit;
  const char* positive;
};
extern const ChannelConvention channelConventions[kChannelNames];

// A game whose reader delivers a channel in another unit than the
// convention's (what the game sends is passed on as sent): iRacing's rates
// in rad/s, X-Plane's speed in mph, NoLimits 2's frame counter.
struct ChannelDeparture {
  int gameId;        // getGameID's number
  int slot;          // 1..41
  const char* unit;  // the unit this game's values are in
  const char* note;  // what the value is, for the README and the host
};
extern const ChannelDeparture channelDepartures[];
extern const int channelDepartureCount;

// The unit of slot k (1..41) as game `gameId` delivers it; any other id
// (-1: no game) gives the convention's unit. "" outside 1..41.
const char* channelUnit(int slot, int gameId);

// The units of every slot for game `gameId`, laid out as channelNames
// (entry k - 1 for slot k, kChannelNames entries, none null). Static
// tables built once; any thread, any time.
const char* const* channelUnitTable(int gameId);

// Slot numbers used by the readers and the cue tables.
enum Channel : int {
  lateral_speed = 1,
  lateral_accel,
  lateral_accel_g,
  lateral_gravi,
  longitu_speed,
  longitu_accel,
  longitu_accel_g,
  longitu_gravi,
  vertica_speed,
  vertica_accel,
  vertica_accel_g,
  vertica_gravi,
  yaw_position,
  yaw_speed,
  yaw_accel,
  roll_position,
  roll_speed,
  roll_accel,
  pitch_position,
  pitch_speed,
  pitch_accel,
  fr_lft_susp_pos,
  fr_rgt_susp_pos,
  re_lft_susp_pos,
  re_rgt_susp_pos,
  engine_torque,
  rpm,
  speed,
  stall,
  flaps,
  ldg_gear_turb,
  ldg_gear,
  spd_brakes,
  simtools_axis1a,
  simtools_axis2a,
  simtools_axis3a,
  simtools_axis4a,
  simtools_axis1b,
  simtools_axis2b,
  simtools_axis3b,
  simtools_axis4b,
};

}  // namespace vr::base
