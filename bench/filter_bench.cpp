// Cost of evaluating filter chains, as the game-source thread does 32 times
// per 2 ms tick, and proof that evaluation never allocates: every global
// operator new in the process is counted, and each benchmark reports the
// allocations made inside its timed loop ("allocs", expected 0).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "cueing/filter.h"
#include "bench/allocation_counter.h"

namespace {

using vr::cueing::evaluate;
using vr::cueing::parseFilterString;

void evaluateChain(benchmark::State& state, const char* text, int nodes, double input,
                   double step) {
  auto handle = parseFilterString(text);
  if (!handle->valid) {
    state.SkipWithError("filter string does not parse");
    return;
  }
  double x = input;
  double sum = 0.0;
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    sum += evaluate(handle, x);
    x += step;
    if (x > input + 1.0) x = input;
    benchmark::DoNotOptimize(sum);
  }
  const long long allocations = vr::bench::allocationCount() - before;
  state.counters["allocs"] = static_cast<double>(allocations);
  state.counters["nodes"] = nodes;
  state.counters["per_node"] =
      benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

constexpr const char* kThreeNodes = "GAIN(EMALP(VALUE;10);2)";
constexpr const char* kSixNodes = "CROP(ADD(SINUS(NOISE(EMALP(VALUE;10);0,5;100;7);1;2);0,1);-1;1)";

BENCHMARK_CAPTURE(evaluateChain, value, "VALUE", 1, 0.0, 0.001);
BENCHMARK_CAPTURE(evaluateChain, gain_emalp_3, kThreeNodes, 3, 0.0, 0.001);
BENCHMARK_CAPTURE(evaluateChain, noise_sinus_6, kSixNodes, 6, 0.0, 0.001);
// Worst cases of the reflection fold: an input that needs the closed form
// after the bounded loop, and a bound with no interval at all.
BENCHMARK_CAPTURE(evaluateChain, rollover_far, "ROLLOVER(VALUE;180)", 2, 1e9, 0.37);
BENCHMARK_CAPTURE(evaluateChain, rollover_zero_bound, "ROLLOVER(VALUE;0)", 2, 5.0, 0.001);
// One axis' worth of a larger chain: every stateful kind once.
BENCHMARK_CAPTURE(evaluateChain, mixed_12,
                  "ROLLOVER(LOGISTIC(REMAP(BITSCALESIGNED(LDYNLP(EDYNLP(SPIKE(EMAHP(EMALP("
                  "ABS(GAIN(VALUE;2));5);50);1;1;2;0);1;1;0);1;1;0);1000;1);-1;1;-2;2);3;1);180)",
                  12, -0.5, 0.001);

// Control for the counter: parsing allocates (nodes, the noise generator),
// so its "allocs" per iteration must come out non-zero.
void parseChain(benchmark::State& state) {
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(parseFilterString(kSixNodes));
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(vr::bench::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}
BENCHMARK(parseChain);

}  // namespace

BENCHMARK_MAIN();
