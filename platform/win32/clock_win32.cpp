#include "platform/clock.h"

#include <windows.h>
#include <mmsystem.h>

namespace vr::platform {

std::int64_t counterNow() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

std::int64_t counterFrequency() {
  LARGE_INTEGER f;
  QueryPerformanceFrequency(&f);
  return f.QuadPart;
}

void requestTimerResolution1ms() { timeBeginPeriod(1); }

void raiseProcessPriority() { SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS); }

// Windows has no separate real-time policy: time-critical is all there is.
ThreadPriority raiseThreadPriority(bool /*realTime*/) {
  if (!SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL))
    return ThreadPriority::Unchanged;
  // Time-critical in the real-time class is priority 31; in any other class
  // (the class was refused, or the host lowered it) only 15.
  return GetPriorityClass(GetCurrentProcess()) == REALTIME_PRIORITY_CLASS ? ThreadPriority::RealTime
                                                                          : ThreadPriority::Raised;
}

}  // namespace vr::platform

namespace vr::platform {

std::tm localTime(std::time_t t) {
  std::tm tm{};
  localtime_s(&tm, &t);
  return tm;
}

}  // namespace vr::platform

namespace vr::platform {

std::int64_t threadCpuTimeNs() {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  auto v = [](const FILETIME& f) {
    return (static_cast<std::int64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
  };
  return (v(kernel) + v(user)) * 100;  // 100 ns units
}

}  // namespace vr::platform
