#include "cueing/cue_computation.h"

#include <cmath>
#include <exception>
#include <limits>
#include <stdexcept>
#include <string_view>

namespace vr::cueing {

namespace ch = base;

namespace {

// A finite value passes and becomes the axis's held value; anything else is
// replaced by the held value.
double held(double v, double& last) {
  if (std::isfinite(v)) last = v;
  return last;
}

}  // namespace

using base::Axis;
using base::axisIndex;

const AxisEntry kAxisTable[base::kAxes - 1] = {
    {axisIndex(Axis::sway), ch::lateral_accel_g, true},
    {axisIndex(Axis::surge), ch::longitu_accel_g, true},
    {axisIndex(Axis::heave), ch::vertica_accel_g, true},
    {axisIndex(Axis::yaw), ch::yaw_speed, true},
    {axisIndex(Axis::roll), ch::roll_speed, true},
    {axisIndex(Axis::pitch), ch::pitch_speed, true},
    {axisIndex(Axis::lateralTilt), ch::lateral_accel_g, true},
    {axisIndex(Axis::longitudinalTilt), ch::longitu_accel_g, true},
    {axisIndex(Axis::rollAttitude), ch::roll_position, false},
    {axisIndex(Axis::pitchAttitude), ch::pitch_position, false},
    // Fed by this tick's belt sum.
    {axisIndex(Axis::belt), base::kBeltSumSlot, false},
    {axisIndex(Axis::beltSurge), ch::longitu_accel_g, false},
    {axisIndex(Axis::beltHeave), ch::vertica_accel_g, false},
    {axisIndex(Axis::beltRoll), ch::roll_speed, false},
    {axisIndex(Axis::beltPitch), ch::pitch_speed, false},
    // Slot 0 is always 0, so only generating filters (SINUS, NOISE,
    // SETVALUE, ADD) produce anything on the effect layers.
    {axisIndex(Axis::swayEffect), 0, false},
    {axisIndex(Axis::surgeEffect), 0, false},
    {axisIndex(Axis::heaveEffect), 0, false},
    {axisIndex(Axis::yawEffect), 0, false},
    {axisIndex(Axis::rollEffect), 0, false},
    {axisIndex(Axis::pitchEffect), 0, false},
    {axisIndex(Axis::wind), ch::speed, false},
};

double getActivedof(const CueContext& ctx, const MotionProfile& profile, const AxisEntry& entry,
                    double scale) {
  if (entry.axis >= static_cast<std::uint32_t>(base::kAxes) ||
      entry.slot >= static_cast<std::uint32_t>(base::kValueSlots)) {
    throw std::out_of_range("Index out of range in getActivedof");
  }
  if (!profile.activeAxes[entry.axis].load(std::memory_order_relaxed)) return 0.0;
  double v = ctx.data.values[entry.slot];
  // The clamp would turn a NaN into the upper limit, a jump to the edge of
  // the input range; no number goes on as NaN, and computeCues then holds
  // the axis at its last finite cue.
  if (!std::isfinite(v)) return std::numeric_limits<double>::quiet_NaN();
  if (entry.clamped) {
    const DofLimit& lim = ctx.inputLimits[entry.axis];
    v = clampToLimit(v, lim.min.load(std::memory_order_relaxed),
                     lim.max.load(std::memory_order_relaxed));
  }
  // The tick's own owning copy: a host replacing the chain meanwhile cannot
  // destroy it under us.
  return evaluate(profile.filters[entry.axis].tickChain(), v, 1.0, 1.0, 1.0) * scale;
}

void computeCues(CueContext& ctx) {
  using enum Axis;
  base::GameData& d = ctx.data;
  const MotionProfile& air = ctx.profiles.air;
  const MotionProfile& ground = ctx.profiles.ground;
  const base::ByAxis A{d.airCues};
  const base::ByAxis G{d.groundCues};
  CueHold& h = ctx.hold;
  const base::ByAxis heldAir{h.air};
  const base::ByAxis heldGround{h.ground};
  // One axis of one profile, held at its last finite cue.
  const auto cue = [&](const MotionProfile& p, Axis a, double scale,
                       const base::ByAxis<double>& last) {
    return held(getActivedof(ctx, p, kAxisTable[axisIndex(a)], scale), last[a]);
  };

  // Belt group first: the belt axis reads the belt sum of this very tick.
  // Only profile 0's mix entries 1, 2, 4 and 5 count.
  for (Axis a : {beltSurge, beltHeave, beltRoll, beltPitch}) A[a] = cue(air, a, 1.0, heldAir);
  const auto& mix = air.beltMix;
  double beltSum = A[beltSurge] * mix[1].load(std::memory_order_relaxed) +
                   A[beltHeave] * mix[2].load(std::memory_order_relaxed) +
                   A[beltRoll] * mix[4].load(std::memory_order_relaxed) +
                   A[beltPitch] * mix[5].load(std::memory_order_relaxed);
  // Finite cues times a NaN or infinite mix weight set by the host: the slot
  // is exported and recorded like the channels, so it is held too.
  d.values[base::kBeltSumSlot] = held(beltSum, h.beltSum);
  A[belt] = cue(air, belt, 1.0, heldAir);

  A[wind] = cue(air, wind, 1.0, heldAir);
  for (Axis a : {swayEffect, surgeEffect, heaveEffect, yawEffect, rollEffect, pitchEffect})
    A[a] = cue(air, a, 1.0, heldAir);

  // The axes of both profiles: the six rig axes, the tilts and attitudes.
  constexpr Axis kBothProfiles[] = {sway,         surge,        heave,       yaw,
                                    roll,         pitch,        lateralTilt, longitudinalTilt,
                                    rollAttitude, pitchAttitude};
  const double airWeight = ctx.transition.airWeight.load(std::memory_order_relaxed);
  const double groundWeight = ctx.transition.groundWeight.load(std::memory_order_relaxed);
  for (Axis a : kBothProfiles) A[a] = cue(air, a, airWeight, heldAir);
  for (Axis a : kBothProfiles) G[a] = cue(ground, a, groundWeight, heldGround);

  const base::ByAxis out{d.cueOutput};
  out[sway] = A[swayEffect] + A[sway] + G[sway];
  out[surge] = A[surgeEffect] + A[surge] + G[surge];
  out[heave] = A[heaveEffect] + A[heave] + G[heave];
  out[yaw] = A[yawEffect] + A[yaw] + G[yaw];
  out[roll] = (A[lateralTilt] + G[lateralTilt]) + A[roll] + (A[rollAttitude] + G[rollAttitude]) +
              A[rollEffect] + G[roll];
  out[pitch] = (A[longitudinalTilt] + G[longitudinalTilt]) + A[pitch] +
               (A[pitchAttitude] + G[pitchAttitude]) + A[pitchEffect] + G[pitch];
  // The tilt and attitude terms once more on their own entries.
  for (Axis a : {lateralTilt, longitudinalTilt, rollAttitude, pitchAttitude}) out[a] = A[a] + G[a];
  out[belt] = A[belt];
  out[wind] = A[wind];
  // Sums of finite cues can still overflow to an infinity.
  for (int i = 0; i < base::kAxes; ++i) d.cueOutput[i] = held(d.cueOutput[i], h.output[i]);
}

void runCueTick(CueContext& ctx, int requestedProfile) {
  ProfileTransition& t = ctx.transition;
  int active = t.activeProfile.load();
  if (requestedProfile != active) {
    if (!t.transitionRunning.load()) {
      // A new ramp starts from the profile being left at full weight.
      t.transitionRunning.store(true);
      t.airWeight.store(active == 0 ? 1.0 : 0.0);
      t.groundWeight.store(active == 0 ? 0.0 : 1.0);
    }
    // A running ramp keeps its weights and simply turns round.
    t.activeProfile.store(requestedProfile);
    active = requestedProfile;
  }

  computeCues(ctx);

  double airWeight = t.airWeight.load();
  double groundWeight = t.groundWeight.load();
  if (t.transitionRunning.load()) {
    const double step = 2.0 / t.transitionTime.load();
    if (active == 0) {
      airWeight += step;
      groundWeight = 1.0 - airWeight;
    } else if (active == 1) {
      groundWeight += step;
      airWeight = 1.0 - groundWeight;
    }
    t.airWeight.store(airWeight);
    t.groundWeight.store(groundWeight);
  }
  if (airWeight > 1.0 || groundWeight > 1.0) {
    t.transitionRunning.store(false);
    // The cues of the profile just left are cleared; the next tick
    // recomputes them (they keep being evaluated every tick).
    if (active == 0) {
      t.airWeight.store(1.0);
      t.groundWeight.store(0.0);
      for (double& g : ctx.data.groundCues) g = 0.0;
    } else if (active == 1) {
      t.airWeight.store(0.0);
      t.groundWeight.store(1.0);
      for (double& a : ctx.data.airCues) a = 0.0;
    }
  }
}

bool installFilterString(CueContext& ctx, int profile, int axis, const char* text,
                         FilterError* why) {
  startOutputFade(ctx.fade);
  ctx.outputHold.store(true);
  const auto refuse = [&](const char* reason) {
    if (why) *why = FilterError{0, reason};
    return false;
  };
  if (text == nullptr) return refuse("no filter text (a null pointer)");
  FilterHandle chain;
  try {
    chain = parseFilterString(std::string_view(text), why);
  } catch (const std::exception&) {
    // out of memory while parsing: treated as a string that did not parse
    return refuse("out of memory while parsing");
  }
  if (!chain->valid.load()) return false;
  FilterSlot* slot = filterSlot(ctx.profiles, profile, axis);
  if (slot == nullptr) {
    if (ctx.profiles.get(profile) == nullptr)
      return refuse("no such profile: 0 (AIR) or 1 (GROUND)");
    return refuse("no such axis: 0 to 22");
  }
  slot->replace(std::move(chain));
  ctx.outputHold.store(false);
  return true;
}

void setActiveAxis(CueContext& ctx, int profile, int axis, int active) {
  storeActiveAxis(ctx.profiles, profile, axis, active);
  startOutputFade(ctx.fade);
}

double* cueArray(base::GameData& data, int which) {
  switch (which) {
    case 0: return data.airCues;
    case 1: return data.groundCues;
    case 2: return data.cueOutput;
    case 3: return data.fadeSnapshot;
    default: return nullptr;
  }
}

}  // namespace vr::cueing
