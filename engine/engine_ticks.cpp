#include "engine/motion_engine.h"

// The engine's side of each tick step: it hands every subsystem the members
// it works on. The cue computation, the snapshots, the controller frame and
// the rig pose fill these in as they land; until then a tick computes and
// sends nothing.

namespace vr::engine {

cueing::CueContext MotionEngine::cueContext() {
  return {gameSources.data, {profileAir, profileGround}, inputLimits, fade, transition, outputHold};
}

cueing::SnapshotContext MotionEngine::snapshotContext() {
  return {gameSources.data,       calculationHistory,      positionSnapshot, calculationHistoryLock,
          accelerationHistory,    accelerationHistoryLock};
}

void MotionEngine::runCueTick() {
  cueing::CueContext ctx = cueContext();
  cueing::runCueTick(ctx, gameSources.requestedProfile());
}

void MotionEngine::stepOutputFade() {
  cueing::stepOutputFade(fade, gameSources.data, loopStopwatch.intervalMs());
}

void MotionEngine::recordSnapshots() {
  cueing::SnapshotContext ctx = snapshotContext();
  cueing::recordSnapshots(ctx);
}

void MotionEngine::sendControllerFrame() {}

void MotionEngine::openRigPoseBlock() {}

}  // namespace vr::engine
