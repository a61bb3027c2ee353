#pragma once
// The AIR/GROUND ramp. The game-source thread advances it once per tick
// (runCueTick) and resets it when the loop drops a game; host threads only
// read it (getactiveProfil and the two transition-status exports).
#include <atomic>
#include <cstdint>

namespace vr::cueing {

struct ProfileTransition {
  std::atomic<bool> transitionRunning{false};
  std::atomic<std::int32_t> activeProfile{0};  // 0, 1, or -1 when no source reports
  std::atomic<double> airWeight{1.0};          // factor on profile 0's axes 0-9
  std::atomic<double> groundWeight{0.0};       // factor on profile 1's axes 0-9
  std::atomic<double> transitionTime{200.0};   // ms; each 2 ms tick moves 2/transitionTime
};

// The loop's reset when it drops a game source: back to "Profil AIR" at full
// weight. A ramp in progress keeps running from these weights.
inline void resetTransitionWeights(ProfileTransition& t) {
  t.airWeight.store(1.0);
  t.groundWeight.store(0.0);
  t.activeProfile.store(0);
}

// A weight as the host sees it: weight x 100 truncated toward zero, clamped
// to 0-100.
inline double weightPercent(double weight) {
  if (!(weight > 0.0)) return 0.0;  // also a NaN, which must not reach the cast
  if (weight > 1.0) return 100.0;
  return static_cast<double>(static_cast<int>(weight * 100.0));
}

}  // namespace vr::cueing
