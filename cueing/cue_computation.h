#pragma once
// The per-tick cue computation: channel values in GameData -> 23 axis cues of
// both profiles -> the output vector cueOutput, with the AIR/GROUND ramp and
// the output fade.
//
// Who calls what:
// - runCueTick: game-source thread, once per 2 ms tick while a game source is
//   connected and the motion system is ready. Then, in the same tick,
//   stepOutputFade (output_fade.h) and recordSnapshots (snapshots.h).
// - startOutputFade: any thread, any time (installs, axis switches,
//   setMotionsystemready, the loop's reset and its frozen-game restart).
// - installFilterString and the setters/getters below: host threads, any
//   time, concurrently with the tick. They never block the tick: every
//   setting is an atomic value, and the tick evaluates its own copy of each
//   chain, picking up a newly installed one without waiting for a lock.
// Nothing on the tick allocates.
#include <atomic>
#include <cstdint>

#include "cueing/limits.h"
#include "cueing/output_fade.h"
#include "cueing/profile.h"
#include "cueing/transition.h"
#include "base/game_data.h"

namespace vr::cueing {

// The last finite value of every cue the tick forms: a filter chain may
// return NaN or an infinity (a division by a zero input, a state that ran
// away), and such a value must never reach the rig, the snapshots or the
// exported arrays. The axis then keeps what it last had. Game-source thread
// only; all zero at start, like the cue arrays.
struct CueHold {
  double air[base::kAxes] = {};
  double ground[base::kAxes] = {};
  double output[base::kAxes] = {};
  double beltSum = 0.0;
};

// What the cue computation works on; the engine builds one from its members
// and keeps it for its lifetime.
struct CueContext {
  base::GameData& data;
  ProfilePair profiles;
  DofLimitTable& inputLimits;
  OutputFade& fade;
  ProfileTransition& transition;
  std::atomic<bool>& outputHold;
  CueHold& hold;
};

// One row of the axis table: which axis, which value slot feeds it, and
// whether the input limits clamp it.
struct AxisEntry {
  std::uint32_t axis;
  std::uint32_t slot;
  bool clamped;
};

// The axis table, indexed by axis from sway to wind (Axis::unused is not
// evaluated).
extern const AxisEntry kAxisTable[base::kAxes - 1];

// One axis of one profile: 0 when the axis is switched off, NaN when its
// input is not finite, otherwise its (clamped) input through the profile's
// chain, times scale. Throws
// std::out_of_range for an axis above 22; the fixed table never does.
double getActivedof(const CueContext& ctx, const MotionProfile& profile, const AxisEntry& entry,
                    double scale);

// Evaluates every axis of both profiles in the fixed order (belt group, wind,
// effect layers, AIR 0-9, GROUND 0-9) and forms cueOutput. A cue or an output
// that comes out NaN or infinite is replaced by that axis's last finite
// value (ctx.hold); finite values pass bit for bit. Game-source thread.
void computeCues(CueContext& ctx);

// The tick: follows requestedProfile (the ground state of the connected game,
// 0 or 1, or -1 when none reports), computes the cues and advances the ramp.
// Game-source thread, once per tick.
void runCueTick(CueContext& ctx, int requestedProfile);

// setcheckFilterstring: starts the output fade, holds the output, parses the
// text and installs it when it is valid and (profile, axis) exists. A null
// text counts as a string that does not parse. A refusal fills *why when
// given (the parse error first, then an unknown profile or axis). Host
// threads.
bool installFilterString(CueContext& ctx, int profile, int axis, const char* text,
                         FilterError* why = nullptr);

// setActiveAxis: stores the switch when in range, then starts the fade in
// every case. Host threads.
void setActiveAxis(CueContext& ctx, int profile, int axis, int active);

// getMotionCueData: 0 airCues, 1 groundCues, 2 cueOutput, 3 fadeSnapshot;
// null for any other which. The live arrays, 23 entries each.
double* cueArray(base::GameData& data, int which);

}  // namespace vr::cueing
