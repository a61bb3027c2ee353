// Game detection and the UDP receive path. A detection pass with nothing
// running, as the game-source loop makes it every tick while it searches
// (with the real 10 ms pauses, and without them to show what the probes,
// the NoLimits 2 attempt and the process walks cost on their own); one
// process-list walk; and the per-tick receive of a connected UDP game with
// nothing waiting, which must not allocate. Binds the games' ports: run it
// with no game and no game test running.
#include <atomic>
#include <chrono>
#include <memory>
#include <cstdlib>
#include <new>

#include <benchmark/benchmark.h>

#include "platform/clock.h"
#include "platform/process_list.h"
#include "sources/game_source_set.h"
#include "sources/udp_receiver.h"
#include "sources/xplane_reader.h"
#include "bench/allocation_counter.h"

namespace {

std::int64_t now() { return vr::platform::counterNow(); }
std::int64_t frequency() { return vr::platform::counterFrequency(); }
void noSleep(std::chrono::nanoseconds) {}
const vr::base::Clock kNoPauses{&now, &frequency, &noSleep};

void BM_DetectionPassNothingRunning(benchmark::State& state) {
  auto set = std::make_unique<vr::sources::GameSourceSet>();
  for (auto _ : state) benchmark::DoNotOptimize(set->detectGame());
}
BENCHMARK(BM_DetectionPassNothingRunning)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DetectionPassWithoutPauses(benchmark::State& state) {
  auto set = std::make_unique<vr::sources::GameSourceSet>(kNoPauses);
  for (auto _ : state) benchmark::DoNotOptimize(set->detectGame());
}
BENCHMARK(BM_DetectionPassWithoutPauses)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ProcessListWalk(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(vr::platform::processRunning("X-Plane.exe"));
}
BENCHMARK(BM_ProcessListWalk)->Unit(benchmark::kMicrosecond);

void BM_UdpReceiveNothingWaiting(benchmark::State& state) {
  auto r = std::make_unique<vr::sources::UdpReceiver>();
  if (!r->open(vr::sources::kXPlanePort)) {
    state.SkipWithError("port 4321 is taken");
    return;
  }
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) benchmark::DoNotOptimize(r->receive());
  state.counters["allocations"] = static_cast<double>(vr::bench::allocationCount() - before);
  r->close();
}
BENCHMARK(BM_UdpReceiveNothingWaiting);

}  // namespace

BENCHMARK_MAIN();
