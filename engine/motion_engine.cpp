#include "engine/motion_engine.h"

#include <cstdio>
#include <iostream>

#include "link/controller_frame.h"

namespace vr::engine {

namespace {

// The engine whose loop a process exit must stop first; cleared by that
// engine's destructor, so the handler never reaches a destroyed one.
std::atomic<MotionEngine*> gExitStopEngine{nullptr};

// Destroyed on the exiting thread, before the static destructors registered
// ahead of it (the engine's among them).
struct ExitStop {
  ~ExitStop() {
    if (MotionEngine* e = gExitStopEngine.exchange(nullptr)) e->stopLeavingLibraryLoaded();
  }
};

}  // namespace

MotionEngine& MotionEngine::instance() {
  // A function-local static: built exactly once even when several host
  // threads arrive together (the others wait), and if a member's
  // construction throws, the members already built are destroyed and the
  // next call tries again. Destroyed when the library unloads.
  static MotionEngine engine;
  return engine;
}

MotionEngine::MotionEngine(const Clock& clock, link::LinkState& link)
    : controllerLink(link), loopStopwatch(clock), gameSources(clock) {}

MotionEngine::~MotionEngine() {
  // The running loop holds a reference on the library, so an unload by the
  // host cannot reach this point while it runs (see platform/thread.h); the
  // process exit can: it runs the library's static destructors whatever the
  // reference count. The loop is stopped and joined as stopGamesource_Thread
  // does, but its reference is left alone: letting go of the last one here
  // would unmap the code of this very destructor (SIGSEGV at exit on Linux
  // for a host that unloaded without stopping).
  MotionEngine* self = this;
  gExitStopEngine.compare_exchange_strong(self, nullptr);
  stopLeavingLibraryLoaded();
}

void MotionEngine::stopLeavingLibraryLoaded() {
  loopRunning = false;
  std::lock_guard<std::mutex> lock(lifecycleLock_);
  loopRunning = false;  // as in stopGamesourceThread
  if (loopThread.joinable() && !loopThread.isCurrent()) loopThread.joinLeavingLibraryLoaded();
}

void MotionEngine::armExitStop() {
  gExitStopEngine.store(this);
  // Exit handlers run in the reverse order of their registration, so this
  // one runs before the static destructors of everything loaded so far (the
  // engine's own, the SimConnect library's); the process exit otherwise runs
  // those while the loop still calls into them.
  // A static object's destructor rather than std::atexit: it is tied to this
  // library, so an unload that really unmaps it (after a stop) runs or drops
  // it with the library's other destructors and never leaves a handler
  // pointing into unmapped code.
  static const ExitStop stop;
  (void)stop;
}

bool MotionEngine::startGamesourceThread() {
  std::lock_guard<std::mutex> lock(lifecycleLock_);
  if (loopRunning.exchange(true)) return true;
  if (loopThread.joinable()) loopThread.join();  // a loop that ended after a stop on itself
  if (!loopThread.start([this] { gameSourceLoop(*this); }, /*keepsLibraryLoaded=*/true)) {
    // Leave the engine so that the next start can try again.
    loopRunning = false;
    return false;
  }
  return true;
}

void MotionEngine::stopGamesourceThread() {
  loopRunning = false;  // the running loop starts ending before the lock is ours
  std::lock_guard<std::mutex> lock(lifecycleLock_);
  // Again under the lock: a start on another thread that held it may have
  // raised the flag after the store above, and the loop it started must end
  // too, or the join below would wait for ever.
  loopRunning = false;
  if (!loopThread.joinable()) return;
  // A stop asked for by the loop itself cannot wait for itself; the loop
  // ends at its next check and the next start reaps it.
  if (loopThread.isCurrent()) return;
  loopThread.join();
}

void MotionEngine::setTimerPrecision(int precision) { loopStopwatch.precise = precision; }

void MotionEngine::setMotionsystemready(int ready) {
  if (ready == 1) {
    bool expected = false;
    if (motionSystemReady.compare_exchange_strong(expected, true)) startOutputFade();
  } else if (ready == 0) {
    bool expected = true;
    if (motionSystemReady.compare_exchange_strong(expected, false)) startOutputFade();
  }
}

void MotionEngine::setRigDofLimit(int axis, double min, double max) {
  using cueing::RigLimitChange;
  const RigLimitChange change = cueing::setRigDofLimit(rigLimits, axis, min, max);
  if (change == RigLimitChange::ignored) return;
  std::atomic<bool>& logged = rigLimitRefusalLogged[static_cast<unsigned>(axis)];
  if (change != RigLimitChange::refused) {
    logged.store(false);
    if (change == RigLimitChange::changed && axis < link::kFrameRigAxes) startOutputFade();
    return;
  }
  if (logged.exchange(true)) return;
  const LimitPair& kept = rigLimits[static_cast<unsigned>(axis)];
  char text[256];
  std::snprintf(text, sizeof text,
                "SetRigDofLimitValue(%d, %g, %g) refused: %s; axis %d keeps %g to %g", axis, min,
                max, cueing::rigLimitRefusal(min, max), axis, kept.min.load(), kept.max.load());
  ErrorLog log;
  log.error(text);
}

void MotionEngine::startOutputFade() { cueing::startOutputFade(fade); }

}  // namespace vr::engine
