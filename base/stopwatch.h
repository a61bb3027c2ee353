#pragma once
// Interval meter on the performance counter, and the pacing of the 2 ms
// loops. Each stopwatch belongs to one thread; only `precise` is written by
// host threads (setTimerPrecision) and the derived millisecond values are
// read by the time-frame exports.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace vr::base {

// Where a stopwatch reads time and sleeps. The real one is the platform's
// counter and the standard relative sleep; tests substitute a clock whose
// counter they move by hand.
struct Clock {
  std::int64_t (*now)();
  std::int64_t (*frequency)();
  void (*sleepFor)(std::chrono::nanoseconds);
};

const Clock& systemClock();

// Relative sleep on the monotonic clock, as std::this_thread::sleep_for.
void sleepFor(std::chrono::nanoseconds d);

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

  void lap();
  void restart();
  void preciseWait();
  void coarsePace();
  void sleepFor(std::chrono::nanoseconds d) const { clock_->sleepFor(d); }

  // lastInterval in milliseconds: a loop's frame time.
  double intervalMs() const { return lastInterval.load(std::memory_order_relaxed) / ticksPerMs; }

 private:
  const Clock* clock_;
};

}  // namespace vr::base
