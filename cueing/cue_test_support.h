#pragma once
// Test-only: the cueing state the engine would own, wired into the contexts
// the tick functions take, so tests drive a tick directly.
#include <atomic>
#include <mutex>

#include "cueing/cue_computation.h"
#include "cueing/snapshots.h"

namespace vr::cueing::testing {

struct CueRig {
  base::GameData data;
  MotionProfile air{"Profil AIR"};
  MotionProfile ground{"Profil GROUND"};
  DofLimitTable inputLimits;
  OutputFade fade;
  ProfileTransition transition;
  std::atomic<bool> outputHold{true};
  SnapshotHistory<CalculationSnapshot> calculationHistory;
  CalculationSnapshot positionSnapshot;
  std::mutex calculationLock;
  SnapshotHistory<AccelerationSnapshot> accelerationHistory;
  std::mutex accelerationLock;
  CueHold hold;

  CueContext cue{data, ProfilePair{air, ground}, inputLimits, fade, transition, outputHold, hold};
  SnapshotContext snap{data,
                       calculationHistory,
                       positionSnapshot,
                       calculationLock,
                       accelerationHistory,
                       accelerationLock};

  bool install(int profile, int axis, const char* text) {
    return installFilterString(cue, profile, axis, text);
  }

  // One tick as the game-source loop runs it; the output stage's part is
  // only to note what it gave the rig, on the ticks whose output is not held.
  void tick(int requestedProfile = 0, double frameTimeMs = 2.0) {
    runCueTick(cue, requestedProfile);
    stepOutputFade(fade, data, frameTimeMs);
    recordSnapshots(snap);
    if (!outputHold) noteOutputGiven(fade, data.cueOutput);
  }

  // Lets a running fade finish so cueOutput shows the live cues.
  void settle(int requestedProfile = 0) {
    tick(requestedProfile, 1e9);
    tick(requestedProfile);
  }
};

}  // namespace vr::cueing::testing
