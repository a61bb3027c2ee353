#pragma once
// Sleeping to an absolute point on the counter, and a wake-up that another
// thread can send to such a sleep. Used by the precise wait of the 2 ms
// loops (base/stopwatch): the loop thread sleeps to just before its period
// ends and spins the rest; the game-source thread, queueing a frame, wakes
// the interface loop or the multicast sender so that the frame leaves at
// once instead of at their next pass.
//
// POSIX: a condition variable waited on to an absolute CLOCK_MONOTONIC time
// (the futex behind it sleeps on an hrtimer), with the thread's timer slack
// set to 1 ns on its first sleep (the default 50 us slack would otherwise be
// added to every wake-up).
// Win32: a waitable timer per thread, high resolution where the system has
// it (Windows 10 1803+), else an ordinary one at the 1 ms timer resolution
// the loops request; the wake-up is an event waited on beside the timer.
#include <atomic>
#include <cstdint>
#include <vector>

namespace vr::platform {

// A wake-up for one sleeping thread. notify may be called from any thread,
// as often as it likes (the game-source thread calls it once per queued
// frame, 500 times a second); a notification stays pending until the
// sleeper takes it, so one sent just before the sleep begins is not lost.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  void notify();
  // A notification is pending: one atomic load, cheap enough for a spin.
  bool pending() const { return pending_.load(std::memory_order_acquire); }
  // Takes the pending notification, if any (the sleeping thread only).
  bool take();

 private:
  friend bool sleepUntil(std::int64_t deadline, Waker* waker);
  std::atomic<bool> pending_{false};
  void* impl_ = nullptr;
};

// Sleeps the calling thread until the counter (counterNow) has reached
// `deadline`, or until `waker` (may be null) has a notification pending.
// True when the deadline was reached, false when woken; the notification is
// left pending for the caller to take. A deadline already past returns at
// once. The thread may wake later than the deadline: how much later is what
// the precise wait measures and spins away.
bool sleepUntil(std::int64_t deadline, Waker* waker);

// How late an absolute sleep may wake on this system at most, in
// microseconds, for the precise wait's margin bound: 500 where timers have
// sub-millisecond resolution, 1000 where only the 1 ms timer resolution is
// available (the wait then sleeps only when a whole millisecond is left).
double sleepLatenessBoundUs();

// The mechanism sleepUntil uses on this system, for the benchmarks' output
// ("clock_nanosleep/futex", "high-resolution waitable timer", ...).
const char* sleepMechanism();

// For benchmarks: how late each sleep mechanism of this system wakes, over
// `count` sleeps of `us` microseconds each (Win32: the waitable timers,
// Sleep, NtDelayExecution alertable or not, a timed event wait; POSIX:
// clock_nanosleep and the futex wait sleepUntil uses). Lateness in
// microseconds, sorted, one list per mechanism.
struct SleepLateness {
  const char* mechanism;
  std::vector<double> lateUs;
};
std::vector<SleepLateness> measureSleepMechanisms(int count, double us);

}  // namespace vr::platform
