// One full cue tick as the game-source loop runs it every 2 ms: runCueTick
// (32 chains over both profiles), stepOutputFade and recordSnapshots, with a
// realistic mix of filters. Reports ns per tick and heap allocations per tick
// (global operator new is replaced to count them; the goal is 0).
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include <benchmark/benchmark.h>

#include "bench/cue_tick_profile.h"
#include "bench/allocation_counter.h"

namespace {

using vr::cueing::bench::feedChannels;
using vr::cueing::bench::fillProfiles;
using vr::cueing::testing::CueRig;

void BM_CueTick(benchmark::State& state) {
  auto rig = std::make_unique<CueRig>();
  fillProfiles(*rig);
  rig->settle();
  long long n = 0;
  long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    feedChannels(*rig, ++n);
    rig->tick(vr::cueing::bench::requestedProfile(n), 2.0);
    benchmark::DoNotOptimize(rig->data.cueOutput[0]);
  }
  long long allocations = vr::bench::allocationCount() - before;
  state.counters["allocs_per_tick"] =
      benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(n ? n : 1));
}
BENCHMARK(BM_CueTick)->Unit(benchmark::kNanosecond);

// For comparison, what a host thread pays for one install (parse, swap, fade
// start): this one does allocate, and shows the counter at work.
void BM_InstallFilter(benchmark::State& state) {
  auto rig = std::make_unique<CueRig>();
  long long n = 0;
  long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    ++n;
    benchmark::DoNotOptimize(rig->install(0, 0, "CROP(GAIN(EMAHP(EMALP(VALUE;3);150);1.2);-1;1)"));
  }
  state.counters["allocs_per_install"] = benchmark::Counter(
      static_cast<double>(vr::bench::allocationCount() - before) / static_cast<double>(n ? n : 1));
}
BENCHMARK(BM_InstallFilter)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
