#pragma once
// High-resolution counter, timer resolution and scheduling priority.
// Win32: QueryPerformanceCounter, timeBeginPeriod, SetPriorityClass.
// POSIX: CLOCK_MONOTONIC in nanoseconds; per-thread priorities.
#include <cstdint>
#include <ctime>

namespace vr::platform {

std::int64_t counterNow();
std::int64_t counterFrequency();  // counts per second

// Asks the system for a 1 ms timer period (the game-source loop, the
// interface loop and the network threads each do this at their start).
void requestTimerResolution1ms();

// Called by each 2 ms loop thread (game source, interface, listen, multicast
// sender) at its start, for itself.
//
// raiseProcessPriority: Windows puts the process in the real-time priority
// class. Linux has no process-wide priority (nice and the scheduling policy
// belong to each thread), so it does nothing there.
//
// raiseThreadPriority: Windows sets time-critical priority on the calling
// thread. Linux asks for SCHED_FIFO at a modest priority for the calling
// thread where that is permitted (root, CAP_SYS_NICE or an RLIMIT_RTPRIO
// above zero), with SCHED_RESET_ON_FORK so that threads and processes it
// starts are ordinary ones; else it lowers that thread's nice to -10 where
// permitted. A real-time loop thread cannot starve the machine: its precise
// wait sleeps all of each period but a margin of at most 500 us, and the
// kernel's real-time throttling (sched_rt_runtime_us) is left as it is.
// realTime false skips the real-time policy (the benchmarks compare both).
enum class ThreadPriority { RealTime, Raised, Unchanged };
void raiseProcessPriority();
ThreadPriority raiseThreadPriority(bool realTime = true);

// The real-time priority a loop thread asks for on Linux: above every
// ordinary thread and below the kernel's own threaded interrupts (50).
inline constexpr int kLoopRealTimePriority = 10;

// CPU time the calling thread has used so far, in nanoseconds
// (GetThreadTimes / CLOCK_THREAD_CPUTIME_ID). For benchmarks.
std::int64_t threadCpuTimeNs();

// Broken-down local time (localtime_s / localtime_r).
std::tm localTime(std::time_t t);

}  // namespace vr::platform
