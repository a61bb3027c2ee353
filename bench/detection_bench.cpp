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

namespace {
std::atomic<long long> gAllocations{0};
}

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

std::int64_t now() { return vr::platform::counterNow(); }
std::int64_t frequency() { return vr::platform::counterFrequency(); }
void noSleep(std::chrono::nanoseconds) {}
const vr::engine::Clock kNoPauses{&now, &frequency, &noSleep};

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
  const long long before = gAllocations.load();
  for (auto _ : state) benchmark::DoNotOptimize(r->receive());
  state.counters["allocations"] = static_cast<double>(gAllocations.load() - before);
  r->close();
}
BENCHMARK(BM_UdpReceiveNothingWaiting);

}  // namespace

BENCHMARK_MAIN();
