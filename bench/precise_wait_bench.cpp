// The 2 ms loops' pacing, the written wait and the adaptive one side by side
// in one run: how far each period strays from 2000 us (p50 / p99 / p99.9 /
// max of |interval - 2000 us|) and how much processor time one period costs.
//
// Each variant runs on a thread of its own, shaped as the game-source loop
// (no work, the wait, the 1 ms tail pause), after asking for the priority
// that variant's loops ask for:
//   written      the 1 ms sleep + spin of before, nice -10 on Linux (what
//                the process-priority call did), real-time class and
//                time-critical on Windows;
//   adaptive     the absolute sleep to the end minus the learnt margin,
//                SCHED_FIFO where permitted (else nice -10);
//   adaptive-nice (Linux) the adaptive wait at nice -10 only, as on a
//                machine that does not grant real-time scheduling.
// Load (nproc busy processes) is put beside it by bench/pacing_load.sh.
//
// Natively a Google Benchmark (one benchmark per variant, the figures as
// counters); in the Windows build, which has no Google Benchmark, the same
// measurement runs from a plain main and prints a table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/stopwatch.h"
#include "platform/clock.h"
#include "platform/precise_sleep.h"

namespace {

enum class Variant { Written, Adaptive, AdaptiveNice };

const char* nameOf(Variant v) {
  switch (v) {
    case Variant::Written: return "written";
    case Variant::Adaptive: return "adaptive";
    case Variant::AdaptiveNice: return "adaptive-nice";
  }
  return "?";
}

const char* grantedText(vr::platform::ThreadPriority p) {
  switch (p) {
    case vr::platform::ThreadPriority::RealTime: return "real-time";
    case vr::platform::ThreadPriority::Raised: return "raised";
    case vr::platform::ThreadPriority::Unchanged: return "unchanged";
  }
  return "?";
}

// The wait as it was written: sleep 1 ms while at least 1 ms is left, then
// spin to the first reading after 2000 us.
void writtenWait(vr::base::Stopwatch& w) {
  w.nowTick = vr::platform::counterNow();
  double e = static_cast<double>(w.nowTick - w.startTick) / w.ticksPerUs;
  if (e > 0 && e < 1000) vr::base::sleepFor(std::chrono::milliseconds(1));
  while (e <= 2000) {
    w.nowTick = vr::platform::counterNow();
    e = static_cast<double>(w.nowTick - w.startTick) / w.ticksPerUs;
  }
  w.lap();
  w.restart();
  w.lastPeriodUs = e;
}

struct Figures {
  double p50 = 0, p99 = 0, p999 = 0, max = 0;
  double cpuUsPerPeriod = 0;
  double marginUs = 0;  // adaptive only, at the end of the run
  vr::platform::ThreadPriority granted = vr::platform::ThreadPriority::Unchanged;
  int periods = 0;
};

double quantile(const std::vector<double>& sorted, double q) {
  return sorted[std::min(sorted.size() - 1,
                         static_cast<std::size_t>(q * static_cast<double>(sorted.size())))];
}

Figures measureOnThisThread(Variant v, int periods) {
  Figures f;
  vr::platform::requestTimerResolution1ms();
  vr::platform::raiseProcessPriority();
  f.granted = vr::platform::raiseThreadPriority(v == Variant::Adaptive);
  vr::base::Stopwatch w;
  w.lap();
  w.restart();
  std::vector<double> dev;
  dev.reserve(static_cast<std::size_t>(periods));
  // A few periods to settle (the margin learns, the timer is made).
  for (int i = 0; i < 50; ++i) {
    if (v == Variant::Written)
      writtenWait(w);
    else
      w.preciseWait();
    vr::base::sleepFor(std::chrono::milliseconds(1));
  }
  const auto cpu0 = vr::platform::threadCpuTimeNs();
  for (int i = 0; i < periods; ++i) {
    if (v == Variant::Written)
      writtenWait(w);
    else
      w.preciseWait();
    dev.push_back(std::fabs(w.intervalMs() * 1000.0 - 2000.0));
    vr::base::sleepFor(std::chrono::milliseconds(1));  // the loop's tail pause
  }
  const auto cpu1 = vr::platform::threadCpuTimeNs();
  std::sort(dev.begin(), dev.end());
  f.periods = periods;
  f.p50 = quantile(dev, 0.50);
  f.p99 = quantile(dev, 0.99);
  f.p999 = quantile(dev, 0.999);
  f.max = dev.back();
  f.cpuUsPerPeriod = static_cast<double>(cpu1 - cpu0) / 1000.0 / periods;
  f.marginUs = v == Variant::Written ? 0 : w.wakeMargin.us();
  return f;
}

// VR_PACING_PERIODS overrides the 5000 periods (10 s) per variant.
int periodsWanted() {
  const char* s = std::getenv("VR_PACING_PERIODS");
  const int n = s ? std::atoi(s) : 0;
  return n > 0 ? n : 5000;
}

Figures measure(Variant v) {
  Figures f;
  std::thread t([&] { f = measureOnThisThread(v, periodsWanted()); });
  t.join();
  return f;
}

}  // namespace

#if VR_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>

static void BM_Pacing(benchmark::State& state, Variant v) {
  Figures f;
  for (auto _ : state) f = measure(v);
  state.counters["p50_dev_us"] = f.p50;
  state.counters["p99_dev_us"] = f.p99;
  state.counters["p999_dev_us"] = f.p999;
  state.counters["max_dev_us"] = f.max;
  state.counters["cpu_us_per_period"] = f.cpuUsPerPeriod;
  state.counters["margin_us"] = f.marginUs;
  state.counters["realtime"] = f.granted == vr::platform::ThreadPriority::RealTime ? 1 : 0;
  state.SetLabel(grantedText(f.granted));
}

int main(int argc, char** argv) {
  for (Variant v : {Variant::Written, Variant::Adaptive, Variant::AdaptiveNice})
    benchmark::RegisterBenchmark((std::string("BM_Pacing/") + nameOf(v)).c_str(), BM_Pacing, v)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  std::printf("sleep: %s\n", vr::platform::sleepMechanism());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
#else
int main() {
  std::printf("sleep: %s, margin bound %.0f us, %d periods per variant\n",
              vr::platform::sleepMechanism(), vr::platform::sleepLatenessBoundUs(),
              periodsWanted());
  std::printf("%-10s %-10s %9s %9s %9s %9s %12s %9s\n", "variant", "priority", "p50 us", "p99 us",
              "p99.9 us", "max us", "cpu us/per", "margin");
  for (Variant v : {Variant::Written, Variant::Adaptive}) {
    const Figures f = measure(v);
    std::printf("%-10s %-10s %9.1f %9.1f %9.1f %9.1f %12.1f %9.0f\n", nameOf(v),
                grantedText(f.granted), f.p50, f.p99, f.p999, f.max, f.cpuUsPerPeriod, f.marginUs);
  }
  return 0;
}
#endif
