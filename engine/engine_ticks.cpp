#include "engine/motion_engine.h"
#include "link/controller_frame.h"
#include "link/host_messages.h"
#include "wind/wind_output.h"

// The engine's side of each tick step: it hands every subsystem the members
// it works on.

namespace vr::engine {

namespace {

// The frame's bound of one rig axis (link::limitRigAxis) in double
// precision: below the minimum gives the minimum, otherwise the smaller of
// the maximum and the output.
double rigLimited(double output, const link::RigAxisLimit& limit) {
  if (limit.min > output) return limit.min;
  return limit.max < output ? limit.max : output;
}

}  // namespace

cueing::CueContext MotionEngine::cueContext() {
  return {gameSources.data, {profileAir, profileGround}, inputLimits, fade, transition, outputHold, cueHold};
}

void MotionEngine::guardTelemetry() {
  const NonFinite found = holdNonFinite(telemetryGuard, gameSources.data);
  if (!found.any || telemetryGuard.reported) return;
  telemetryGuard.reported = true;
  char name[sources::kGameNameCapacity];
  gameSources.gameName(name);
  ErrorLog log;
  log.error(nonFiniteMessage(name, found));
}

cueing::SnapshotContext MotionEngine::snapshotContext() {
  return {gameSources.data,       calculationHistory,      positionSnapshot, calculationHistoryLock,
          accelerationHistory,    accelerationHistoryLock};
}

void MotionEngine::runCueTick() {
  cueing::CueContext ctx = cueContext();
  cueing::runCueTick(ctx, gameSources.requestedProfile());
}

// The fade takes the measured frame time, capped: the first tick after a
// connection (or after any stall of the loop) measures the whole search, and
// one such tick must not carry the fade through. getMotionDataTimeFrame
// still reports the measured value.
void MotionEngine::stepOutputFade() {
  cueing::stepOutputFade(fade, gameSources.data, cueing::fadeStepTime(loopStopwatch.intervalMs()));
}

void MotionEngine::recordSnapshots() {
  cueing::SnapshotContext ctx = snapshotContext();
  cueing::recordSnapshots(ctx);
}

// The output stage, game-source thread, once per tick while outputHold is
// clear: the frame is built in the engine's own buffer (getOutputData copies
// it) and sendMessage makes the one queued copy. Its result is not looked
// at: with no link thread running the frame is simply not sent.
//
// The rig pose publishes where the rig is driven: the six rig-limited
// values the frame carries (bounded in double precision, as the frame
// bounds them before its float conversion), not the unbounded cues, so a
// motion-cancellation program never cancels motion the rig did not make.
void MotionEngine::sendControllerFrame() {
  const double* out = gameSources.data.cueOutput;
  link::RigAxisLimit limits[link::kFrameRigAxes];
  double driven[link::kFrameRigAxes];
  for (int i = 0; i < link::kFrameRigAxes; ++i) {
    limits[i] = {rigLimits[i].min.load(), rigLimits[i].max.load()};
    driven[i] = rigLimited(out[i], limits[i]);
  }
  link::buildControllerFrame(out, limits, controllerFrame);
  (void)link::sendMessage(link::processLinkState(), controllerFrame,
                          static_cast<std::int32_t>(sizeof controllerFrame));
  cueing::writeRigPose(rigPose, motionCancelActive, driven);
  // Profile 0's wind switch gates the wind, whichever profile is active.
  constexpr int kWind = base::axisIndex(base::Axis::wind);
  wind::updateWindOutput(windOutput, gameSources.data.cueOutput[kWind], profileAir.activeAxes[kWind]);
}

// The loop's reset, game-source thread: the block is there for a
// motion-cancellation program whether or not motion cancel is on yet.
void MotionEngine::openRigPoseBlock() { cueing::openRigPoseBlock(rigPose); }

}  // namespace vr::engine
