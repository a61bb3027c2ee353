#pragma once
// The timed loop of the decoder benchmarks: one decode per iteration, with
// the allocations it made per decode reported as allocs/op (goal: 0, the
// decoders run on the 2 ms tick).
#include <benchmark/benchmark.h>

#include "bench/allocation_counter.h"

namespace vr::bench {

template <typename Decode>
void runDecodes(benchmark::State& state, Decode decode) {
  const long long before = allocationCount();
  for (auto _ : state) {
    decode();
    benchmark::ClobberMemory();
  }
  state.counters["allocs/op"] = benchmark::Counter(static_cast<double>(allocationCount() - before) /
                                                   static_cast<double>(state.iterations()));
}

}  // namespace vr::bench
