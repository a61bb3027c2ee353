#include "platform/clock.h"

#include <sys/resource.h>
#include <time.h>

namespace vr::platform {

std::int64_t counterNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t counterFrequency() { return 1000000000LL; }

// Linux timers already have sub-millisecond resolution.
void requestTimerResolution1ms() {}

// Best effort: a lower nice value where the process may take it. Never
// SCHED_FIFO; a spinning real-time thread can starve a two-core machine.
void raiseProcessPriority() { (void)setpriority(PRIO_PROCESS, 0, -10); }

void raiseThreadPriority() {}

}  // namespace vr::platform

namespace vr::platform {

std::tm localTime(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm;
}

}  // namespace vr::platform

namespace vr::platform {

std::int64_t threadCpuTimeNs() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

}  // namespace vr::platform
