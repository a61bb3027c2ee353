#pragma once
// The output fade: after every settings change the output vector glides from
// what the rig had to the new cues over `fadeTime` milliseconds of tick time.
//
// Restarts come from host threads (installs, axis switches, motion-system
// ready) and from the game-source thread (the loop's reset, a frozen game),
// while the tick writes cueOutput, fadeSnapshot and the progress. A restart is
// therefore a request held in the progress word itself: startOutputFade stores
// kFadeRestartPending, and the next stepOutputFade on the game-source thread
// takes the snapshot from what the output stage last gave the rig
// (lastOutput), never from a half-computed vector, nor from outputs that were
// computed but never sent (ticks while the output was held). The tick publishes its new progress
// with a compare-exchange, so a restart that arrives while it runs stays pending for the next tick
// and is never lost. Readers see a pending restart as progress 0.
#include <atomic>

#include "base/game_data.h"

namespace vr::cueing {

inline constexpr double kFadeRestartPending = -1.0;

struct OutputFade {
  // 0 at fade start rising to 1 (1 = no fade running); kFadeRestartPending
  // between a restart request and the tick that takes its snapshot.
  std::atomic<double> fadeProgress{1.0};
  std::atomic<double> fadeTime{4000.0};  // ms
  // What the rig was last given: cueOutput as the output stage last handed
  // it on, the controller frame's outputs as that frame carried them
  // (noteOutputGiven). Ticks whose output is held leave it alone, so a fade
  // after a hold starts where the rig stopped. Game-source thread only.
  double lastOutput[base::kAxes] = {};
  // This tick's blend, for the output stage: the cues before it and the
  // progress it used (1 when no fade runs). Game-source thread only.
  double target[base::kAxes] = {};
  double tickProgress = 1.0;
};

// Any thread, never blocks, never allocates.
void startOutputFade(OutputFade& fade);

// Game-source thread, by the output stage on every tick it hands the
// outputs on (23 values): they become the fade's start at the next restart.
void noteOutputGiven(OutputFade& fade, const double* given);

// One output of the rig during a fade (the output stage's own blend, in the
// frame's terms): from `from`, where the rig was when the fade began, toward
// `to`, this tick's output already bounded as the frame bounds it, by this
// tick's progress. Without a fade it is `to`.
inline double fadedOutput(const OutputFade& fade, double from, double to) {
  const double p = fade.tickProgress;
  return p < 1.0 ? (to - from) * p + from : to;
}

// Game-source thread, once per tick right after runCueTick. frameTimeMs is
// the length of the last tick as the loop measured it, capped by
// fadeStepTime (below); a negative or NaN frame time does not advance the
// fade.
void stepOutputFade(OutputFade& fade, base::GameData& data, double frameTimeMs);

// The longest frame time one fade step may take, ms: a few 2 ms ticks. The
// first tick after a connection measures the whole search (seconds), and any
// long stall of the loop does the same; taken as it is, that one tick would
// carry the fade from 0 to 100 % and the rig would jump.
inline constexpr double kMaxFadeStepMs = 10.0;

// The frame time the loop hands to stepOutputFade: the measured one, at
// most kMaxFadeStepMs (NaN stays NaN, which the step ignores).
inline double fadeStepTime(double measuredMs) {
  return measuredMs > kMaxFadeStepMs ? kMaxFadeStepMs : measuredMs;
}

// The fade progress as a reader sees it: a pending restart reads as 0.
double fadeProgressValue(const OutputFade& fade);

// getTransitionStatus: progress x 100 truncated toward zero, at most 100.
double fadePercent(const OutputFade& fade);

}  // namespace vr::cueing
