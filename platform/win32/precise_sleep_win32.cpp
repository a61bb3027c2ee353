#include "platform/precise_sleep.h"

#include <windows.h>

#include <algorithm>

#include "platform/clock.h"

namespace vr::platform {

namespace {

// Windows 10 1803 and later; older systems refuse the flag
// (ERROR_INVALID_PARAMETER) and get an ordinary timer. The mingw-w64 headers
// do not declare it.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// One timer per sleeping thread, made on its first precise sleep and closed
// as the thread ends.
struct ThreadTimer {
  HANDLE handle = nullptr;
  bool highResolution = false;
  ThreadTimer() {
    handle = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    highResolution = handle != nullptr;
    if (!handle) handle = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  ~ThreadTimer() {
    if (handle) CloseHandle(handle);
  }
  ThreadTimer(const ThreadTimer&) = delete;
  ThreadTimer& operator=(const ThreadTimer&) = delete;
};

ThreadTimer& threadTimer() {
  thread_local ThreadTimer t;
  return t;
}

// Whether this system grants high-resolution timers, asked once with a timer
// of our own (the benchmarks ask before any loop thread has slept).
bool systemHasHighResolutionTimers() {
  static const bool has = [] {
    HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
    if (!h) return false;
    CloseHandle(h);
    return true;
  }();
  return has;
}

HANDLE eventOf(void* impl) { return static_cast<HANDLE>(impl); }

// Wine (8.0 measured) serves waitable timers, timed waits and alertable
// sleeps through the wineserver, which wakes them about 300 us late (p99
// about 500 us, whatever the high-resolution flag says); a non-alertable
// NtDelayExecution is served inside the process and wakes about 90 us late.
// Under Wine the precise sleep therefore uses that call, in slices of at
// most kWineSliceUs when a waker may end it (it cannot wait on the event).
// Real Windows keeps the timer: its NtDelayExecution has only the system
// timer's resolution.
using NtDelayExecutionFn = LONG(WINAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);
constexpr std::int64_t kWineSliceUs = 200;

NtDelayExecutionFn wineDelay() {
  static const NtDelayExecutionFn fn = []() -> NtDelayExecutionFn {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version")) return nullptr;
    return reinterpret_cast<NtDelayExecutionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDelayExecution")));
  }();
  return fn;
}

bool wineSleepUntil(NtDelayExecutionFn delay, std::int64_t deadline, Waker* waker,
                    std::int64_t frequency) {
  const std::int64_t slice = kWineSliceUs * frequency / 1000000;
  for (;;) {
    if (waker && waker->pending()) return false;
    std::int64_t left = deadline - counterNow();
    if (left <= 0) return true;
    if (waker && left > slice) left = slice;
    LARGE_INTEGER interval;
    interval.QuadPart = -((left * 10000000LL + frequency - 1) / frequency);
    (void)delay(FALSE, &interval);
  }
}

}  // namespace

// Auto-reset: the one sleeping thread consumes each signal. The pending flag,
// not the event, is what counts; a signal left over from a notification that
// was taken during the spin only makes the next wait look once more.
Waker::Waker() : impl_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

Waker::~Waker() {
  if (impl_) CloseHandle(eventOf(impl_));
}

void Waker::notify() {
  pending_.store(true, std::memory_order_release);
  if (impl_) SetEvent(eventOf(impl_));
}

bool Waker::take() { return pending_.exchange(false, std::memory_order_acq_rel); }

bool sleepUntil(std::int64_t deadline, Waker* waker) {
  const std::int64_t frequency = counterFrequency();
  if (const NtDelayExecutionFn delay = wineDelay())
    return wineSleepUntil(delay, deadline, waker, frequency);
  ThreadTimer& timer = threadTimer();
  for (;;) {
    if (waker && waker->pending()) return false;
    const std::int64_t left = deadline - counterNow();
    if (left <= 0) return true;
    // Relative due time in 100 ns units (negative): the timer's absolute
    // form runs on the system time, which can be set, and not on the
    // performance counter.
    LARGE_INTEGER due;
    due.QuadPart = -((left * 10000000LL + frequency - 1) / frequency);
    if (!timer.handle || !SetWaitableTimer(timer.handle, &due, 0, nullptr, nullptr, FALSE)) {
      // No timer at all (out of handles): a plain sleep of what is left,
      // rounded down to whole milliseconds so that the spin still decides.
      Sleep(static_cast<DWORD>(left * 1000 / frequency));
      return !(waker && waker->pending());
    }
    if (waker && waker->impl_) {
      HANDLE both[2] = {timer.handle, eventOf(waker->impl_)};
      (void)WaitForMultipleObjects(2, both, FALSE, INFINITE);
    } else {
      (void)WaitForSingleObject(timer.handle, INFINITE);
    }
    // A timer that fired early by a rounding of the system's clock, or a
    // stale event signal: look at the counter and the flag again.
  }
}

std::vector<SleepLateness> measureSleepMechanisms(int count, double us) {
  const double perUs = static_cast<double>(counterFrequency()) / 1e6;
  const LONGLONG due100ns = -static_cast<LONGLONG>(us * 10.0);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  const auto delay = ntdll ? reinterpret_cast<NtDelayExecutionFn>(
                                 reinterpret_cast<void*>(GetProcAddress(ntdll, "NtDelayExecution")))
                           : nullptr;
  HANDLE highRes = CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS);
  HANDLE plain = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const DWORD wholeMs = static_cast<DWORD>(us / 1000.0 + 0.999);
  std::vector<SleepLateness> out;
  auto run = [&](const char* name, double askedUs, auto sleepOnce) {
    SleepLateness m{name, {}};
    for (int i = 0; i < count; ++i) {
      const std::int64_t t0 = counterNow();
      sleepOnce();
      m.lateUs.push_back(static_cast<double>(counterNow() - t0) / perUs - askedUs);
    }
    std::sort(m.lateUs.begin(), m.lateUs.end());
    out.push_back(std::move(m));
  };
  auto onTimer = [&](HANDLE t) {
    LARGE_INTEGER d;
    d.QuadPart = due100ns;
    if (SetWaitableTimer(t, &d, 0, nullptr, nullptr, FALSE)) (void)WaitForSingleObject(t, INFINITE);
  };
  if (highRes) run("high-resolution waitable timer", us, [&] { onTimer(highRes); });
  if (plain) run("ordinary waitable timer", us, [&] { onTimer(plain); });
  run("Sleep (whole ms)", wholeMs * 1000.0, [&] { Sleep(wholeMs); });
  if (event)
    run("WaitForSingleObject(event, whole ms)", wholeMs * 1000.0,
        [&] { (void)WaitForSingleObject(event, wholeMs); });
  if (delay) {
    run("NtDelayExecution, not alertable", us, [&] {
      LARGE_INTEGER d;
      d.QuadPart = due100ns;
      (void)delay(FALSE, &d);
    });
    run("NtDelayExecution, alertable", us, [&] {
      LARGE_INTEGER d;
      d.QuadPart = due100ns;
      (void)delay(TRUE, &d);
    });
  }
  for (HANDLE h : {highRes, plain, event})
    if (h) CloseHandle(h);
  return out;
}

double sleepLatenessBoundUs() {
  return wineDelay() || systemHasHighResolutionTimers() ? 500.0 : 1000.0;
}

const char* sleepMechanism() {
  if (wineDelay()) return "NtDelayExecution (Wine)";
  return systemHasHighResolutionTimers() ? "high-resolution waitable timer"
                                         : "waitable timer at the 1 ms timer resolution";
}

}  // namespace vr::platform
