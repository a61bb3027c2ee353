// How late each sleep mechanism of the system wakes (what the precise wait
// chooses between): 500 sleeps of 800 us each (whole milliseconds for the
// calls that take no less), p50 / p90 / p99 / max lateness. Natively and,
// above all, under Wine, whose timers differ from Windows' own. A plain
// program on both builds:
//   build/linux/bin/sleep_mechanisms_bench
//   WINEPREFIX=$PWD/build/windows/wineprefix WINEDEBUG=-all wine
//   build/windows/bin/sleep_mechanisms_bench.exe
#include <cstdio>

#include "platform/clock.h"
#include "platform/precise_sleep.h"

int main() {
  vr::platform::requestTimerResolution1ms();
  std::printf("the precise wait uses: %s\n", vr::platform::sleepMechanism());
  std::printf("%-48s %9s %9s %9s %9s\n", "mechanism (late by)", "p50 us", "p90 us", "p99 us",
              "max us");
  for (const auto& m : vr::platform::measureSleepMechanisms(500, 800.0)) {
    const auto& v = m.lateUs;
    if (v.empty()) continue;
    auto at = [&](double q) {
      return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1))];
    };
    std::printf("%-48s %9.1f %9.1f %9.1f %9.1f\n", m.mechanism, at(0.5), at(0.9), at(0.99),
                v.back());
  }
  return 0;
}
