#include "base/stopwatch.h"

#include <thread>

#include "platform/clock.h"

namespace vr::base {

namespace {

std::int64_t platformNow() { return platform::counterNow(); }
std::int64_t platformFrequency() { return platform::counterFrequency(); }
void platformSleep(std::chrono::nanoseconds d) { vr::base::sleepFor(d); }

const Clock kSystemClock{&platformNow, &platformFrequency, &platformSleep};

}  // namespace

const Clock& systemClock() { return kSystemClock; }

// std::this_thread::sleep_for already saturates the wake-up time and sleeps
// on the monotonic clock; the 1 ms timer resolution the loops request makes
// Windows wake within a millisecond of it.
void sleepFor(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }

Stopwatch::Stopwatch(const Clock& clock) : clock_(&clock) {
  const double f = static_cast<double>(clock.frequency());
  ticksPerMs = f / 1000.0;
  ticksPerUs = f / 1000000.0;
}

void Stopwatch::lap() {
  nowTick = clock_->now();
  const double interval = static_cast<double>(nowTick - startTick);
  lastInterval.store(interval, std::memory_order_relaxed);
  meanInterval += (interval - meanInterval) / window;
}

void Stopwatch::restart() { startTick = clock_->now(); }

void Stopwatch::preciseWait() {
  nowTick = clock_->now();
  double e = static_cast<double>(nowTick - startTick) / ticksPerUs;
  // Sleep only while at least 1 ms of the period is left, so the end point
  // is decided by the spin below and not by the sleep's granularity.
  if (e > 0 && e < 1000) clock_->sleepFor(std::chrono::milliseconds(1));
  while (e <= 2000) {
    nowTick = clock_->now();
    e = static_cast<double>(nowTick - startTick) / ticksPerUs;
  }
  lap();
  restart();
  lastPeriodUs = e;
}

void Stopwatch::coarsePace() {
  nowTick = clock_->now();
  const double raw = static_cast<double>(nowTick - startTick) / ticksPerUs + carryUs;
  // carryUs has no bound; after hours of overrun in coarse mode the sum can
  // leave the 32-bit range, which we saturate instead of converting out of
  // range (undefined behaviour).
  std::int32_t u;
  if (raw >= 2147483647.0) u = 2147483647;
  else if (raw <= -2147483648.0) u = -2147483647 - 1;
  else u = static_cast<std::int32_t>(raw);
  if (u < 500) clock_->sleepFor(std::chrono::milliseconds(2));
  if (u >= 501 && u <= 999) clock_->sleepFor(std::chrono::milliseconds(1));
  nowTick = clock_->now();
  carryUs = static_cast<double>(nowTick - startTick) / ticksPerUs - 2000.0 + carryUs;
  lap();
  restart();
  lastPeriodUs = u;
}

}  // namespace vr::base
