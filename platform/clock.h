#pragma once
// High-resolution counter, timer resolution and scheduling priority.
// Win32: QueryPerformanceCounter, timeBeginPeriod, SetPriorityClass.
// POSIX: CLOCK_MONOTONIC in nanoseconds; priorities are best effort.
#include <cstdint>
#include <ctime>

namespace vr::platform {

std::int64_t counterNow();
std::int64_t counterFrequency();  // counts per second

// Asks the system for a 1 ms timer period (the game-source loop, the
// interface loop and the network threads each do this at their start).
void requestTimerResolution1ms();

// Real-time priority class for the process and time-critical priority for
// the calling thread. On Linux this only raises the nice level where
// permitted and never switches to SCHED_FIFO: a spinning real-time thread
// can starve a two-core machine.
void raiseProcessPriority();
void raiseThreadPriority();

// CPU time the calling thread has used so far, in nanoseconds
// (GetThreadTimes / CLOCK_THREAD_CPUTIME_ID). For benchmarks.
std::int64_t threadCpuTimeNs();

// Broken-down local time (localtime_s / localtime_r).
std::tm localTime(std::time_t t);

}  // namespace vr::platform
