#include "engine/motion_engine.h"

#include <iostream>

namespace vr::engine {

MotionEngine& MotionEngine::instance() {
  // A function-local static: built exactly once even when several host
  // threads arrive together (the others wait), and if a member's
  // construction throws, the members already built are destroyed and the
  // next call tries again. Destroyed when the library unloads.
  static MotionEngine engine;
  return engine;
}

MotionEngine::MotionEngine(const Clock& clock) : loopStopwatch(clock), gameSources(clock) {}

MotionEngine::~MotionEngine() {
  // Stop the loop exactly as stopGamesource_Thread does. On Windows the
  // running loop holds a reference on the library, so an unload cannot
  // reach this point while it runs (see platform/thread.h).
  stopGamesourceThread();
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
  loopRunning = false;
  std::lock_guard<std::mutex> lock(lifecycleLock_);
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

void MotionEngine::startOutputFade() { cueing::startOutputFade(fade); }

}  // namespace vr::engine
