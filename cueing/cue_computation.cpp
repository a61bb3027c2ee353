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

const AxisEntry kAxisTable[base::kAxes - 1] = {
    {0, ch::lateral_accel_g, true},   // sway
    {1, ch::longitu_accel_g, true},   // surge
    {2, ch::vertica_accel_g, true},   // heave
    {3, ch::yaw_speed, true},         // yaw
    {4, ch::roll_speed, true},        // roll
    {5, ch::pitch_speed, true},       // pitch
    {6, ch::lateral_accel_g, true},   // lateral force tilted into roll
    {7, ch::longitu_accel_g, true},   // longitudinal force tilted into pitch
    {8, ch::roll_position, false},    // roll attitude
    {9, ch::pitch_position, false},   // pitch attitude
    {10, base::kBeltSumSlot, false},  // belt tensioner, fed by this tick's belt sum
    {11, ch::longitu_accel_g, false},  // belt components
    {12, ch::vertica_accel_g, false},
    {13, ch::roll_speed, false},
    {14, ch::pitch_speed, false},
    // Effect layers on rig axes 0-5: slot 0 is always 0, so only generating
    // filters (SINUS, NOISE, SETVALUE, ADD) produce anything here.
    {15, 0, false},
    {16, 0, false},
    {17, 0, false},
    {18, 0, false},
    {19, 0, false},
    {20, 0, false},
    {21, ch::speed, false},  // wind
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
  base::GameData& d = ctx.data;
  const MotionProfile& air = ctx.profiles.air;
  const MotionProfile& ground = ctx.profiles.ground;
  double* A = d.airCues;
  double* G = d.groundCues;
  CueHold& h = ctx.hold;

  // Belt group first: axis 10 reads the belt sum of this very tick. Only
  // profile 0's mix entries 1, 2, 4 and 5 count.
  for (unsigned a = 11; a <= 14; ++a) A[a] = held(getActivedof(ctx, air, kAxisTable[a], 1.0), h.air[a]);
  const auto& mix = air.beltMix;
  double beltSum = A[11] * mix[1].load(std::memory_order_relaxed) +
                   A[12] * mix[2].load(std::memory_order_relaxed) +
                   A[13] * mix[4].load(std::memory_order_relaxed) +
                   A[14] * mix[5].load(std::memory_order_relaxed);
  // Finite cues times a NaN or infinite mix weight set by the host: the slot
  // is exported and recorded like the channels, so it is held too.
  d.values[base::kBeltSumSlot] = held(beltSum, h.beltSum);
  A[10] = held(getActivedof(ctx, air, kAxisTable[10], 1.0), h.air[10]);

  A[21] = held(getActivedof(ctx, air, kAxisTable[21], 1.0), h.air[21]);
  for (unsigned a = 15; a <= 20; ++a) A[a] = held(getActivedof(ctx, air, kAxisTable[a], 1.0), h.air[a]);

  const double airWeight = ctx.transition.airWeight.load(std::memory_order_relaxed);
  const double groundWeight = ctx.transition.groundWeight.load(std::memory_order_relaxed);
  for (unsigned a = 0; a <= 9; ++a) A[a] = held(getActivedof(ctx, air, kAxisTable[a], airWeight), h.air[a]);
  for (unsigned a = 0; a <= 9; ++a)
    G[a] = held(getActivedof(ctx, ground, kAxisTable[a], groundWeight), h.ground[a]);

  double* out = d.cueOutput;
  for (int i = 0; i < 4; ++i) out[i] = A[15 + i] + A[i] + G[i];
  out[4] = (A[6] + G[6]) + A[4] + (A[8] + G[8]) + A[19] + G[4];
  out[5] = (A[7] + G[7]) + A[5] + (A[9] + G[9]) + A[20] + G[5];
  for (int i = 6; i <= 9; ++i) out[i] = A[i] + G[i];
  out[10] = A[10];
  out[21] = A[21];
  // Sums of finite cues can still overflow to an infinity.
  for (int i = 0; i < base::kAxes; ++i) out[i] = held(out[i], h.output[i]);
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

bool installFilterString(CueContext& ctx, int profile, int axis, const char* text) {
  startOutputFade(ctx.fade);
  ctx.outputHold.store(true);
  if (text == nullptr) return false;
  FilterHandle chain;
  try {
    chain = parseFilterString(std::string_view(text));
  } catch (const std::exception&) {
    return false;  // out of memory while parsing: treated as a string that did not parse
  }
  FilterSlot* slot = filterSlot(ctx.profiles, profile, axis);
  if (!chain->valid.load() || slot == nullptr) return false;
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
