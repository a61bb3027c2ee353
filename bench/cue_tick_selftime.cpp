// The cue tick benchmark for builds without Google Benchmark (the Windows
// DLL build, run under Wine or on Windows): times 200,000 ticks of the same
// 32-chain set, five times, and prints ns per tick and allocations per tick.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "bench/cue_tick_profile.h"
#include "bench/allocation_counter.h"

int main() {
  using namespace vr::cueing;
  auto rig = std::make_unique<testing::CueRig>();
  bench::fillProfiles(*rig);
  rig->settle();
  constexpr long long kTicks = 200000;
  long long n = 0;
  for (int run = 0; run < 5; ++run) {
    long long before = vr::bench::allocationCount();
    auto start = std::chrono::steady_clock::now();
    for (long long i = 0; i < kTicks; ++i) {
      bench::feedChannels(*rig, ++n);
      rig->tick(bench::requestedProfile(n), 2.0);
    }
    auto ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    std::printf("cue tick: %.0f ns/tick, %.3f allocations/tick (output %.6f)\n", ns / kTicks,
                static_cast<double>(vr::bench::allocationCount() - before) / kTicks,
                rig->data.cueOutput[0]);
  }
  return 0;
}
