#pragma once
// The output fade: after every settings change the output vector glides from
// what the rig had to the new cues over `fadeTime` milliseconds of tick time.
//
// Restarts come from host threads (installs, axis switches, motion-system
// ready) and from the game-source thread (the loop's reset, a frozen game),
// while the tick writes cueOutput, fadeSnapshot and the progress. A restart is
// therefore a request held in the progress word itself: startOutputFade stores
// kFadeRestartPending, and the next stepOutputFade on the game-source thread
// takes the snapshot from the previous tick's final outputs, never from a
// half-computed vector. The tick publishes its new progress with a
// compare-exchange, so a restart that arrives while it runs stays pending for
// the next tick and is never lost. Readers see a pending restart as progress 0.
#include <atomic>

#include "base/game_data.h"

namespace vr::cueing {

inline constexpr double kFadeRestartPending = -1.0;

struct OutputFade {
  // 0 at fade start rising to 1 (1 = no fade running); kFadeRestartPending
  // between a restart request and the tick that takes its snapshot.
  std::atomic<double> fadeProgress{1.0};
  std::atomic<double> fadeTime{4000.0};  // ms
  // cueOutput as the last stepOutputFade left it: the outputs the rig had.
  // Game-source thread only.
  double lastOutput[base::kAxes] = {};
};

// Any thread, never blocks, never allocates.
void startOutputFade(OutputFade& fade);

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
