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
// A tick that took longer than this was a stall of the loop, not a slow
// tick: fifty of them, far past what a loaded machine or a sanitizer build
// makes of one.
constexpr double kLoopStallMs = 100.0;

double rigLimited(double output, const link::RigAxisLimit& limit) {
  if (limit.min > output) return limit.min;
  return limit.max < output ? limit.max : output;
}

// A belt or wind output within the counts the frame can carry.
double countBounded(double output) {
  if (!(output > 0.0)) return 0.0;
  return output < 4294967295.0 ? output : 4294967295.0;
}

}  // namespace

cueing::CueContext MotionEngine::cueContext() {
  return {gameSources.data, {profileAir, profileGround}, inputLimits, fade, transition, outputHold,
          cueHold};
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
  return {gameSources.data,       calculationHistory,  positionSnapshot,
          calculationHistoryLock, accelerationHistory, accelerationHistoryLock};
}

void MotionEngine::runCueTick() {
  cueing::CueContext ctx = cueContext();
  cueing::runCueTick(ctx, gameSources.requestedProfile());
}

void MotionEngine::followQueuedFrames() {
  const link::QueuedFrameRecord& queued = controllerLink.lastQueuedFrame;
  if (queued.sequence() == queuedFrameSeen) return;
  std::uint8_t frame[link::kQueuedFrameSize];
  queuedFrameSeen = queued.copy(frame);
  constexpr int kBelt = base::axisIndex(base::Axis::belt);
  constexpr int kWind = base::axisIndex(base::Axis::wind);
  link::readControllerFrame(frame, fade.lastOutput, fade.lastOutput[kBelt], fade.lastOutput[kWind]);
  // The rig was moved by someone else: the tick's own output glides on
  // from there (a no-op when a restart is pending already, as after a
  // device test the motion system's switch-on asks for one).
  startOutputFade();
}

// The fade takes the measured frame time, capped: the first tick after a
// connection (or after any stall of the loop) measures the whole search, and
// one such tick must not carry the fade through. getMotionDataTimeFrame
// still reports the measured value.
//
// A restart of the controller's line (a controller identified again, the
// end of a write stall) restarts the fade from the pose the rig holds then,
// as the link says (rest, or the last frame it delivered): this tick's frame
// is the first of that fade, never a jump to the present cue.
void MotionEngine::stepOutputFade() {
  followQueuedFrames();
  const std::uint32_t restarts = controllerLink.lineRestarts.load();
  if (restarts != lineRestartsSeen) {
    lineRestartsSeen = restarts;
    constexpr int kFrameAxes[link::kRestartOrigins] = {
        0, 1, 2, 3, 4, 5, base::axisIndex(base::Axis::belt), base::axisIndex(base::Axis::wind)};
    for (int k = 0; k < link::kRestartOrigins; ++k)
      fade.lastOutput[kFrameAxes[k]] = controllerLink.restartOrigin[k].load();
    cueing::startOutputFade(fade);
  }
  // A stall of the loop (the host process stopped, a machine that hung)
  // leaves the telemetry where the game is now, however far that is from
  // what the rig was last sent: the fade starts over from the latter.
  // The stall may have come in the last tick (its interval) or since it
  // ended (the tail pause, the read of this tick).
  if (loopStopwatch.intervalMs() > kLoopStallMs || loopStopwatch.sinceRestartMs() > kLoopStallMs)
    cueing::startOutputFade(fade);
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
// The frame's outputs are bounded first and faded after: each goes from
// where the rig was sent last when the fade began (fadeSnapshot) toward this
// tick's output within its rig limit (the belt and wind within their
// counts), so it glides over exactly the way it travels, also when the limit
// itself changed (the change restarts the fade): a narrowed limit draws the
// axis in over the fade time rather than in one frame.
//
// The rig pose publishes where the rig is driven: the six values the frame
// carries, not the unbounded cues, so a motion-cancellation program never
// cancels motion the rig did not make.
void MotionEngine::sendControllerFrame() {
  const GameData& d = gameSources.data;
  constexpr int kBelt = base::axisIndex(base::Axis::belt);
  constexpr int kWind = base::axisIndex(base::Axis::wind);
  double driven[link::kFrameRigAxes];
  for (int i = 0; i < link::kFrameRigAxes; ++i) {
    const link::RigAxisLimit limit{rigLimits[i].min.load(), rigLimits[i].max.load()};
    driven[i] = cueing::fadedOutput(fade, d.fadeSnapshot[i], rigLimited(fade.target[i], limit));
  }
  const double belt =
      cueing::fadedOutput(fade, d.fadeSnapshot[kBelt], countBounded(fade.target[kBelt]));
  const double wind =
      cueing::fadedOutput(fade, d.fadeSnapshot[kWind], countBounded(fade.target[kWind]));
  link::encodeControllerFrame(driven, belt, wind, controllerFrame);
  (void)link::sendControllerFrame(controllerLink, controllerFrame, lineRestartsSeen);
  queuedFrameSeen = controllerLink.lastQueuedFrame.sequence();

  // What the rig was given, for the next fade: the frame's outputs (in
  // double precision, which equal cueOutput wherever no bound or fade of
  // the frame's own applies).
  double given[kAxes];
  for (int i = 0; i < kAxes; ++i) given[i] = d.cueOutput[i];
  for (int i = 0; i < link::kFrameRigAxes; ++i) given[i] = driven[i];
  given[kBelt] = belt;
  given[kWind] = wind;
  cueing::noteOutputGiven(fade, given);

  cueing::writeRigPose(rigPose, motionCancelActive, driven);
  // Profile 0's wind switch gates the wind, whichever profile is active.
  wind::updateWindOutput(windOutput, d.cueOutput[kWind], profileAir.activeAxes[kWind]);
}

// The loop's reset, game-source thread: the block is there for a
// motion-cancellation program whether or not motion cancel is on yet.
void MotionEngine::openRigPoseBlock() { cueing::openRigPoseBlock(rigPose); }

}  // namespace vr::engine
