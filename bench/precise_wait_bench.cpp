// The game-source loop's pacing: how close preciseWait keeps each period to
// 2000 us, and how much processor time one period costs (the spin).
//
// Natively this is a Google Benchmark (counters mean_dev_us, p99_dev_us,
// cpu_us_per_period); in the Windows build, which has no Google Benchmark,
// the same measurement runs from a plain main and prints the figures.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/stopwatch.h"
#include "platform/clock.h"

namespace {

struct Figures {
  double meanDevUs = 0;
  double p99DevUs = 0;
  double cpuUsPerPeriod = 0;
  int periods = 0;
};

// 2500 periods: 5 s of the loop's pacing with no work in the tick.
Figures measure(int periods) {
  vr::platform::requestTimerResolution1ms();
  vr::base::Stopwatch w;
  w.lap();
  w.restart();
  std::vector<double> dev;
  dev.reserve(static_cast<std::size_t>(periods));
  const auto cpu0 = vr::platform::threadCpuTimeNs();
  for (int i = 0; i < periods; ++i) {
    w.preciseWait();
    dev.push_back(std::fabs(w.intervalMs() * 1000.0 - 2000.0));
  }
  const auto cpu1 = vr::platform::threadCpuTimeNs();
  Figures f;
  f.periods = periods;
  double sum = 0;
  for (double d : dev) sum += d;
  f.meanDevUs = sum / periods;
  std::sort(dev.begin(), dev.end());
  f.p99DevUs = dev[static_cast<std::size_t>(periods * 0.99)];
  f.cpuUsPerPeriod = static_cast<double>(cpu1 - cpu0) / 1000.0 / periods;
  return f;
}

}  // namespace

#if VR_GOOGLE_BENCHMARK
#include <benchmark/benchmark.h>

static void BM_PreciseWaitPeriod(benchmark::State& state) {
  Figures f;
  for (auto _ : state) f = measure(2500);
  state.counters["mean_dev_us"] = f.meanDevUs;
  state.counters["p99_dev_us"] = f.p99DevUs;
  state.counters["cpu_us_per_period"] = f.cpuUsPerPeriod;
}
BENCHMARK(BM_PreciseWaitPeriod)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
#else
int main() {
  const Figures f = measure(2500);
  std::printf("precise wait over %d periods (5 s): mean |period - 2000 us| = %.2f us, "
              "p99 = %.2f us, cpu %.1f us per period\n",
              f.periods, f.meanDevUs, f.p99DevUs, f.cpuUsPerPeriod);
  return 0;
}
#endif
