#include "base/stopwatch.h"

#include <algorithm>
#include <thread>

#include "platform/clock.h"

namespace vr::base {

namespace {

std::int64_t platformNow() { return platform::counterNow(); }
std::int64_t platformFrequency() { return platform::counterFrequency(); }
void platformSleep(std::chrono::nanoseconds d) { vr::base::sleepFor(d); }
bool platformSleepUntil(std::int64_t deadline, platform::Waker* waker) {
  return platform::sleepUntil(deadline, waker);
}

const Clock kSystemClock{&platformNow, &platformFrequency, &platformSleep, &platformSleepUntil};

constexpr double kPeriodUs = 2000.0;

}  // namespace

const Clock& systemClock() { return kSystemClock; }

// std::this_thread::sleep_for already saturates the wake-up time and sleeps
// on the monotonic clock; the 1 ms timer resolution the loops request makes
// Windows wake within a millisecond of it.
void sleepFor(std::chrono::nanoseconds d) { std::this_thread::sleep_for(d); }

WakeMargin::WakeMargin(double maxUs)
    : maxUs_(std::max(maxUs, kMinUs)), marginUs_(std::min(200.0, maxUs_)) {}

void WakeMargin::record(double lateUs) {
  if (!(lateUs >= 0)) lateUs = 0;  // woke on time (or a NaN from a broken clock)
  recent_[static_cast<std::size_t>(next_)] = static_cast<float>(lateUs);
  next_ = (next_ + 1) % kWindow;
  if (filled_ < kWindow) ++filled_;
  // A wake-up later than the margin made this period late: never again for
  // the same lateness.
  if (lateUs + kGuardUs > marginUs_) marginUs_ = std::min(maxUs_, lateUs + kGuardUs);
  if (++sinceSettle_ >= 16) settle();
}

// The 98th percentile of the window (the second latest wake-up of 64) plus
// a quarter and the guard: the margin only comes down as far as the recent
// wake-ups allow.
void WakeMargin::settle() {
  sinceSettle_ = 0;
  std::array<float, kWindow> sorted = recent_;
  const auto n = static_cast<std::size_t>(filled_);
  const std::size_t k = (n * 98 + 99) / 100 - 1;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k),
                   sorted.begin() + static_cast<std::ptrdiff_t>(n));
  const double q = sorted[k];
  marginUs_ = std::clamp(q * 1.25 + kGuardUs, kMinUs, maxUs_);
}

Stopwatch::Stopwatch(const Clock& clock)
    : wakeMargin(&clock == &kSystemClock ? platform::sleepLatenessBoundUs() : 500.0),
      clock_(&clock) {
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

// The spin is bounded by construction: it starts no earlier than the margin
// (at most 500 us, 1000 us on a 1 ms timer) before the period's end, so even
// a real-time loop thread sleeps at least three quarters of every idle
// period.
bool Stopwatch::preciseWait(platform::Waker* waker) {
  nowTick = clock_->now();
  double e = static_cast<double>(nowTick - startTick) / ticksPerUs;
  bool woken = false;
  const double wakeAtUs = kPeriodUs - wakeMargin.us();
  if (e > 0 && e < wakeAtUs) {
    const std::int64_t wakeAt = startTick + static_cast<std::int64_t>(wakeAtUs * ticksPerUs);
    if (clock_->sleepUntil) {
      woken = !clock_->sleepUntil(wakeAt, waker);
    } else {
      clock_->sleepFor(
          std::chrono::nanoseconds(static_cast<std::int64_t>((wakeAtUs - e) * 1000.0)));
    }
    nowTick = clock_->now();
    e = static_cast<double>(nowTick - startTick) / ticksPerUs;
    if (!woken) wakeMargin.record(e - wakeAtUs);
  }
  // A sleep that woke past the end leaves this single reading as the first
  // one after 2000 us.
  while (!woken && e <= kPeriodUs) {
    if (waker && waker->pending()) {
      woken = true;
      break;
    }
    nowTick = clock_->now();
    e = static_cast<double>(nowTick - startTick) / ticksPerUs;
  }
  // Whatever ended the wait, a notification sent before this point is for a
  // frame the pass that follows will see.
  if (waker) (void)waker->take();
  lap();
  restart();
  lastPeriodUs = e;
  return !woken;
}

void Stopwatch::coarsePace() {
  nowTick = clock_->now();
  const double raw = static_cast<double>(nowTick - startTick) / ticksPerUs + carryUs;
  // carryUs has no bound; after hours of overrun in coarse mode the sum can
  // leave the 32-bit range, which we saturate instead of converting out of
  // range (undefined behaviour).
  std::int32_t u;
  if (raw >= 2147483647.0)
    u = 2147483647;
  else if (raw <= -2147483648.0)
    u = -2147483647 - 1;
  else
    u = static_cast<std::int32_t>(raw);
  if (u < 500) clock_->sleepFor(std::chrono::milliseconds(2));
  if (u >= 501 && u <= 999) clock_->sleepFor(std::chrono::milliseconds(1));
  nowTick = clock_->now();
  carryUs = static_cast<double>(nowTick - startTick) / ticksPerUs - 2000.0 + carryUs;
  lap();
  restart();
  lastPeriodUs = u;
}

}  // namespace vr::base
