#pragma once
// Interval meter on the performance counter, and the pacing of the 2 ms
// loops. Each stopwatch belongs to one thread; only `precise` is written by
// host threads (setTimerPrecision) and the derived millisecond values are
// read by the time-frame exports.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/precise_sleep.h"

namespace vr::base {

// Where a stopwatch reads time and sleeps. The real one is the platform's
// counter, the standard relative sleep and the platform's absolute sleep;
// tests substitute a clock whose counter they move by hand. A clock without
// sleepUntil (null) gets a relative sleep of what is left instead.
struct Clock {
  std::int64_t (*now)();
  std::int64_t (*frequency)();
  void (*sleepFor)(std::chrono::nanoseconds);
  // Sleep to the counter value `deadline`, or until the waker (may be null)
  // has a notification pending; false when woken (platform::sleepUntil).
  bool (*sleepUntil)(std::int64_t deadline, platform::Waker* waker) = nullptr;
};

const Clock& systemClock();

// Relative sleep on the monotonic clock, as std::this_thread::sleep_for.
void sleepFor(std::chrono::nanoseconds d);

// How early the precise wait stops sleeping and starts spinning: a high
// percentile of how late the recent sleeps woke, plus a guard, kept between
// kMinUs and a bound the system gives (500 us, or 1000 us where timers have
// only 1 ms resolution). A sleep that wakes later than the margin raises it
// at once; it comes down again over the next few dozen periods. Owned by one
// stopwatch's thread; record runs once per period, O(window) every 16th.
class WakeMargin {
 public:
  static constexpr double kMinUs = 50;
  static constexpr double kGuardUs = 20;
  static constexpr int kWindow = 64;

  explicit WakeMargin(double maxUs = 500);
  double us() const { return marginUs_; }
  double maxUs() const { return maxUs_; }
  // How late a sleep woke after the point it was asked to wake at.
  void record(double lateUs);

 private:
  void settle();
  std::array<float, kWindow> recent_{};
  int filled_ = 0;
  int next_ = 0;
  int sinceSettle_ = 0;
  double maxUs_;
  double marginUs_;
};

struct Stopwatch {
  explicit Stopwatch(const Clock& clock = systemClock());

  std::int64_t startTick = 0;
  std::int64_t nowTick = 0;
  std::int32_t window = 200;
  double carryUs = 0;
  double meanInterval = 0;
  double lastPeriodUs = 0;
  std::atomic<double> lastInterval{0};  // read by the time-frame exports
  double ticksPerMs = 0;
  double ticksPerUs = 0;
  std::atomic<std::int32_t> precise{1};

  WakeMargin wakeMargin;  // precise wait only

  void lap();
  void restart();
  // Ends the period at the first counter reading after 2000 us from
  // startTick, then lap and restart. Sleeps to 2000 us minus the wake
  // margin and spins only the rest. With a waker, a notification ends the
  // wait early (the period then ends at that reading) and is taken; false
  // is returned then, true when the period ran to its end.
  bool preciseWait(platform::Waker* waker = nullptr);
  void coarsePace();
  void sleepFor(std::chrono::nanoseconds d) const { clock_->sleepFor(d); }

  // lastInterval in milliseconds: a loop's frame time.
  double intervalMs() const { return lastInterval.load(std::memory_order_relaxed) / ticksPerMs; }
  // Milliseconds since the last restart: how long the period under way has
  // taken so far.
  double sinceRestartMs() const {
    return static_cast<double>(clock_->now() - startTick) / ticksPerMs;
  }

 private:
  const Clock* clock_;
};

}  // namespace vr::base
