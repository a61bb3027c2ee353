#include "platform/precise_sleep.h"

#include <errno.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vr::platform {

namespace {

struct WakerState {
  std::mutex mutex;
  std::condition_variable changed;
};

WakerState& state(void* impl) { return *static_cast<WakerState*>(impl); }

// Timer slack is per thread and 50 us by default: every hrtimer sleep of the
// thread may end that much late, on purpose, to batch wake-ups. A loop thread
// that sleeps to a point 2 ms ahead wants it at 1 ns; set once per thread, on
// its first precise sleep.
void tightenTimerSlack() {
  thread_local bool done = false;
  if (done) return;
  (void)::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  done = true;
}

timespec toTimespec(std::int64_t ns) {
  timespec ts;
  ts.tv_sec = static_cast<time_t>(ns / 1000000000LL);
  ts.tv_nsec = static_cast<long>(ns % 1000000000LL);
  return ts;
}

}  // namespace

Waker::Waker() : impl_(new WakerState) {}

Waker::~Waker() { delete &state(impl_); }

void Waker::notify() {
  {
    // Set under the lock: a sleeper that has just seen no notification and
    // is about to wait cannot miss this one.
    std::lock_guard<std::mutex> lock(state(impl_).mutex);
    pending_.store(true, std::memory_order_release);
  }
  state(impl_).changed.notify_one();
}

bool Waker::take() { return pending_.exchange(false, std::memory_order_acq_rel); }

// The counter is CLOCK_MONOTONIC in nanoseconds (clock_posix.cpp), and so is
// std::chrono::steady_clock with libstdc++, whose wait_until on it becomes a
// futex wait to that absolute time.
bool sleepUntil(std::int64_t deadline, Waker* waker) {
  tightenTimerSlack();
  if (waker == nullptr) {
    const timespec until = toTimespec(deadline);
    // A signal handler interrupts the sleep (EINTR); the deadline is
    // absolute, so sleeping again to it loses nothing.
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
    return true;
  }
  WakerState& s = state(waker->impl_);
  const std::chrono::steady_clock::time_point until{std::chrono::nanoseconds(deadline)};
  std::unique_lock<std::mutex> lock(s.mutex);
  while (!waker->pending()) {
    if (s.changed.wait_until(lock, until) == std::cv_status::timeout) return !waker->pending();
  }
  return false;
}

double sleepLatenessBoundUs() { return 500.0; }

std::vector<SleepLateness> measureSleepMechanisms(int count, double us) {
  auto now = [] {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
  };
  const auto ns = static_cast<std::int64_t>(us * 1000.0);
  std::vector<SleepLateness> out;
  Waker idle;
  for (bool withWaker : {false, true}) {
    SleepLateness m{withWaker ? "futex wait to CLOCK_MONOTONIC (with a waker)"
                              : "clock_nanosleep TIMER_ABSTIME",
                    {}};
    for (int i = 0; i < count; ++i) {
      const std::int64_t deadline = now() + ns;
      (void)sleepUntil(deadline, withWaker ? &idle : nullptr);
      m.lateUs.push_back(static_cast<double>(now() - deadline) / 1000.0);
    }
    std::sort(m.lateUs.begin(), m.lateUs.end());
    out.push_back(std::move(m));
  }
  return out;
}

const char* sleepMechanism() {
  return "clock_nanosleep TIMER_ABSTIME / futex to CLOCK_MONOTONIC, 1 ns timer slack";
}

}  // namespace vr::platform
