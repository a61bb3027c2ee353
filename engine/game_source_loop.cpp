#include "engine/motion_engine.h"
#include "platform/clock.h"
#include "sources/simconnect_binding.h"

// The game-source thread: finds a game, opens its source, then ticks every
// 2 ms: read, hold non-finite telemetry, watch for stale or frozen
// telemetry, compute the cues, fade, record, drive the outputs, pace. Runs until loopRunning is
// cleared.

namespace vr::engine {

namespace {

constexpr int kFrozenThreshold = 250;
constexpr int kStaleThreshold = 1000;
constexpr auto kTailPause = std::chrono::milliseconds(1);

// Value slots 0..22 unchanged since the previous tick, compared as numbers
// (a NaN never equals itself, +0 equals -0).
bool slotsUnchanged(const GameData& d) {
  int equal = 0;
  for (int k = 0; k < kAxes; ++k)
    if (d.values[k] == d.previousValues[k]) ++equal;
  return equal == kAxes;
}

}  // namespace

void gameSourceTick(MotionEngine& e) {
  GameData& data = e.gameSources.data;

  if (!e.gameConnected) {
    if (e.gameSources.detectGame() && e.gameSources.connectGame()) {
      e.gameConnected = true;
      e.telemetryGuard.reported = false;  // a new connection may log again
      e.loopStopwatch.lap();
      e.loopStopwatch.restart();
      e.outputHold = false;
    }
    e.loopStopwatch.sleepFor(kTailPause);
    return;
  }
  if (!e.motionSystemReady) {
    e.loopStopwatch.sleepFor(kTailPause);
    e.loopStopwatch.sleepFor(kTailPause);
    return;
  }

  if (e.gameSources.readGameData())
    e.staleTicks = 0;
  else
    ++e.staleTicks;
  e.guardTelemetry();

  if (e.frozenTicks > kFrozenThreshold) e.startOutputFade();

  if (e.staleTicks > kStaleThreshold) {
    dropGameSource(e);
    return;  // no tail pause
  }

  e.runCueTick();

  if (slotsUnchanged(data))
    ++e.frozenTicks;
  else
    e.frozenTicks = 0;
  for (int k = 0; k < kAxes; ++k) data.previousValues[k] = data.values[k];

  e.stepOutputFade();
  e.recordSnapshots();
  if (!e.outputHold) e.sendControllerFrame();

  if (e.loopStopwatch.precise != 0)
    e.loopStopwatch.preciseWait();
  else
    e.loopStopwatch.coarsePace();
  e.loopStopwatch.sleepFor(kTailPause);
}

void gameSourceLoop(MotionEngine& e) {
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();
  e.loopStopwatch.precise = 1;
  // The SimConnect library, which detection loads once per process anyway,
  // is loaded first, so that the exit stop armed next runs before its
  // static destructors: a process exiting with the loop running must not
  // tear the library down under a probe.
  (void)sources::processSimConnect().load();
  e.armExitStop();
  dropGameSource(e);
  e.gameSources.clearAllFlags();
  e.loopStopwatch.lap();
  e.loopStopwatch.restart();

  while (e.loopRunning) gameSourceTick(e);

  e.gameConnected = false;
  e.windOutput.stop();
}

void dropGameSource(MotionEngine& e) {
  e.gameSources.resetGame();
  e.openRigPoseBlock();
  e.gameConnected = false;
  e.startOutputFade();
  e.outputHold = true;
  e.staleTicks = 0;
  e.frozenTicks = 0;
  cueing::resetTransitionWeights(e.transition);  // transitionRunning keeps its value
  e.windOutput.pause();
}

}  // namespace vr::engine
