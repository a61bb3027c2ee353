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
#include "link/link_state.h"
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
  // ticks by hand give one that never really sleeps. `controllerLink` is the
  // link the tick queues its frames on: the process-wide one, which the
  // link exports drive; a test gives one of its own.
  explicit MotionEngine(const Clock& clock = systemClock(),
                        link::LinkState& controllerLink = link::processLinkState());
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
  // SetRigDofLimitValue, host threads. A NaN, an infinity, a bound past
  // single precision or crossed bounds are refused: the axis keeps its limit
  // and the log says so once. A changed limit of a rig axis glides: the
  // output fade restarts, so the rig moves from where it was sent to the
  // newly bounded output over the fade time.
  void setRigDofLimit(int axis, double min, double max);

  // The controller link the tick sends to (not owned; outlives the engine).
  link::LinkState& controllerLink;
  // The fan controller's port: built first, so destroyed last.
  WindSerial windOutput;
  // The snapshot histories the host reads, the live position snapshot, and
  // the lock of each history.
  cueing::SnapshotHistory<cueing::CalculationSnapshot> calculationHistory;
  cueing::CalculationSnapshot positionSnapshot;
  std::mutex calculationHistoryLock;
  cueing::SnapshotHistory<cueing::AccelerationSnapshot> accelerationHistory;
  std::mutex accelerationHistoryLock;
  // The engine's switches: a game source connected, the loop running, the
  // output held, the motion system ready, motion cancel on.
  std::atomic<bool> gameConnected{false};
  std::atomic<bool> loopRunning{false};
  std::atomic<bool> outputHold{true};
  std::atomic<bool> motionSystemReady{false};
  std::atomic<bool> motionCancelActive{false};
  // The loop's tick clock (frame time, pacing).
  Stopwatch loopStopwatch;
  // Detection, connection and reading of the games; holds the GameData.
  sources::GameSourceSet gameSources;
  // The rig-pose block for a motion-cancellation program.
  cueing::RigPose rigPose;
  // The two profiles, AIR (0) and GROUND (1).
  cueing::MotionProfile profileAir{"Profil AIR"};
  cueing::MotionProfile profileGround{"Profil GROUND"};
  // The rig limits (controller frame) and input limits (cue inputs), per axis.
  cueing::DofLimitTable rigLimits;
  cueing::DofLimitTable inputLimits;
  // The output fade: fadeProgress, fadeTime.
  cueing::OutputFade fade;
  // The AIR/GROUND ramp: transitionRunning, activeProfile, airWeight,
  // groundWeight, transitionTime.
  cueing::ProfileTransition transition;
  // The last finite telemetry and cues, which non-finite ones fall back to.
  TelemetryGuard telemetryGuard;
  cueing::CueHold cueHold;
  // Game-source thread: ticks whose read brought nothing new (too many drop
  // the game) and ticks whose values did not change (too many restart the
  // output fade).
  std::int32_t staleTicks = 0;
  std::int32_t frozenTicks = 0;
  // The controller frame the tick builds and queues.
  std::uint8_t controllerFrame[36] = {};
  // Game-source thread: the sequence number of the last controller frame
  // queued (link::QueuedFrameRecord) that the fade knows of. Another number
  // there means a host queued frames of its own meanwhile (a device test).
  std::uint64_t queuedFrameSeen = 0;
  // Per axis: a refused rig limit has been logged since the axis last took
  // one (so a host repeating a bad value fills no log).
  std::array<std::atomic<bool>, kAxes> rigLimitRefusalLogged{};
  // Game-source thread: the controller line's restart count as the tick
  // last saw it (link::LinkState::lineRestarts).
  std::uint32_t lineRestartsSeen = 0;
  // The game-source loop's thread: declared last, so joined first.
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
  // followQueuedFrames runs right before it: frames a host queued since
  // the tick's own last one become what the rig was last given, and the
  // fade restarts from them (so a host, or the link after a reconnection,
  // that queues a frame of its own has the engine glide on from it).
  void followQueuedFrames();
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
