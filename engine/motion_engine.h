#pragma once
// The one process-wide engine object. Every engine export reaches it through
// MotionEngine::instance(); the controller-link, network and WindSerial
// exports never build it. Members are declared in the order their start
// values are defined, and destroyed in reverse: windOutput goes last.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "cueing/cue_computation.h"
#include "cueing/profile.h"
#include "cueing/rig_pose.h"
#include "cueing/snapshots.h"
#include "base/error_log.h"
#include "base/stopwatch.h"
#include "engine/telemetry_guard.h"
#include "platform/thread.h"
#include "sources/game_source_set.h"
#include "wind/wind_serial.h"

namespace vr::engine {

// The base types the engine layer uses throughout.
using base::Clock;
using base::ErrorLog;
using base::GameData;
using base::kAxes;
using base::kValueSlots;
using base::Stopwatch;
using base::systemClock;

using LimitPair = cueing::DofLimit;

class MotionEngine {
 public:
  // Built by the first call, once even when several host threads call at
  // the same time; a construction that throws is retried by the next call.
  static MotionEngine& instance();

  // The clock paces the loop and the detection pauses; tests that drive
  // ticks by hand give one that never really sleeps.
  explicit MotionEngine(const Clock& clock = systemClock());
  ~MotionEngine();
  MotionEngine(const MotionEngine&) = delete;
  MotionEngine& operator=(const MotionEngine&) = delete;

  // Host threads. False when the system could not create the thread; the
  // engine is then left so that a later start tries again.
  bool startGamesourceThread();
  void stopGamesourceThread();
  // The stop for the process exit (and the destructor): the loop is stopped
  // and joined, but the reference it holds on the library is left alone.
  void stopLeavingLibraryLoaded();
  // Game-source thread, once as the loop starts: from then on a process
  // exit stops this loop before the static destructors of the libraries
  // loaded so far (the SimConnect library) run under it.
  void armExitStop();
  void setTimerPrecision(int precision);
  void setMotionsystemready(int ready);

  // 1
  WindSerial windOutput;
  // 2-6
  cueing::SnapshotHistory<cueing::CalculationSnapshot> calculationHistory;
  cueing::CalculationSnapshot positionSnapshot;
  std::mutex calculationHistoryLock;
  cueing::SnapshotHistory<cueing::AccelerationSnapshot> accelerationHistory;
  std::mutex accelerationHistoryLock;
  // 7-11
  std::atomic<bool> gameConnected{false};
  std::atomic<bool> loopRunning{false};
  std::atomic<bool> outputHold{true};
  std::atomic<bool> motionSystemReady{false};
  std::atomic<bool> motionCancelActive{false};
  // 12
  Stopwatch loopStopwatch;
  // 13
  sources::GameSourceSet gameSources;
  // 14
  cueing::RigPose rigPose;
  // 15, 16
  cueing::MotionProfile profileAir{"Profil AIR"};
  cueing::MotionProfile profileGround{"Profil GROUND"};
  // 17, 18
  cueing::DofLimitTable rigLimits;
  cueing::DofLimitTable inputLimits;
  // 19: fadeProgress, fadeTime
  cueing::OutputFade fade;
  // 20: transitionRunning, activeProfile, airWeight, groundWeight, transitionTime
  cueing::ProfileTransition transition;
  // The last finite telemetry and cues, which non-finite ones fall back to.
  TelemetryGuard telemetryGuard;
  cueing::CueHold cueHold;
  // 21, 22
  std::int32_t staleTicks = 0;
  std::int32_t frozenTicks = 0;
  // 23
  std::uint8_t controllerFrame[36] = {};
  // 24
  platform::Thread loopThread;

  // The fade start used by settings changes (host threads) and the loop.
  void startOutputFade();

  // The members the cue computation and the recorder work on, as the
  // reference bundles they take (cheap to build, no allocation).
  cueing::CueContext cueContext();
  cueing::SnapshotContext snapshotContext();

  // Steps of one tick, game-source thread only, once per 2 ms tick.
  // guardTelemetry runs right after the read: non-finite values fall back
  // to the last finite ones, with one log line per connection.
  void guardTelemetry();
  void runCueTick();
  void stepOutputFade();
  void recordSnapshots();
  void sendControllerFrame();
  // The rig-pose block the reset opens whether or not motion cancel is on.
  void openRigPoseBlock();

 private:
  std::mutex lifecycleLock_;  // start and stop from several host threads
};

// Thread body of the game-source loop (game-source thread only).
void gameSourceLoop(MotionEngine& engine);
// One tick of that loop (detection pass or full tick); the loop calls it
// until loopRunning is cleared, tests call it directly.
void gameSourceTick(MotionEngine& engine);
// The reset at thread start and when the telemetry has stopped.
void dropGameSource(MotionEngine& engine);

}  // namespace vr::engine
