#include "platform/clock.h"

#include <sched.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace vr::platform {

std::int64_t counterNow() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

std::int64_t counterFrequency() { return 1000000000LL; }

// Linux timers already have sub-millisecond resolution.
void requestTimerResolution1ms() {}

void raiseProcessPriority() {}

namespace {

bool setFifo(int priority) {
  sched_param p{};
  p.sched_priority = priority;
  // Policy 0 on the calling thread: sched_setscheduler acts on one thread
  // on Linux, whatever its name says.
  return ::sched_setscheduler(0, SCHED_FIFO | SCHED_RESET_ON_FORK, &p) == 0;
}

}  // namespace

ThreadPriority raiseThreadPriority(bool realTime) {
  if (realTime && setFifo(kLoopRealTimePriority)) return ThreadPriority::RealTime;
  // Unprivileged but with a real-time limit (limits.conf rtprio): as high as
  // it allows, up to our own priority.
  rlimit limit{};
  if (realTime && ::getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_cur > 0) {
    const int allowed = limit.rlim_cur < static_cast<rlim_t>(kLoopRealTimePriority)
                            ? static_cast<int>(limit.rlim_cur)
                            : kLoopRealTimePriority;
    if (setFifo(allowed)) return ThreadPriority::RealTime;
  }
  // PRIO_PROCESS with a thread id sets that thread's nice only.
  if (::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), -10) == 0)
    return ThreadPriority::Raised;
  return ThreadPriority::Unchanged;
}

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
