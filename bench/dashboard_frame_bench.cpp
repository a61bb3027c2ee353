// The dashboard sampler's frame: every live value the page shows (43 input
// slots, three 23-value cue arrays, the controller frame, status, fade,
// ramp, link) read through the exports of a stand-in engine and written as
// one JSON text. The sampler builds one every 1/60 s; this shows what that
// costs a core, and how many bytes each open page receives per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "bench/allocation_counter.h"
#include "tools/host/dashboard/dashboard_impl.h"
#include "tools/host/library.h"

namespace {

double values[43];
double cues[3][23];
long tick = 0;

// The stand-in engine: live arrays that change every call, as the real
// engine's do between two frames.
void step() {
  ++tick;
  for (int k = 0; k < 43; ++k) values[k] = std::sin(0.01 * tick + k) * 9.81;
  for (int w = 0; w < 3; ++w)
    for (int k = 0; k < 23; ++k) cues[w][k] = std::cos(0.02 * tick + k + w) * 12.5;
}

void standInEngine(vr::host::Library& lib) {
  lib.getGameID = [] { return 0; };
  lib.getGameName = [](char* b) { std::strcpy(b, "Xplane"); };
  lib.getGameData = [](double** d, int* n) {
    *d = values;
    *n = 43;
  };
  lib.getMotionCueData = [](int which, double** d, int* n) {
    *d = cues[which];
    *n = 23;
  };
  lib.getOutputData = [](unsigned char* f) {
    for (int k = 0; k < 6; ++k) {
      const float v = static_cast<float>(cues[2][k]);
      std::memcpy(f + 2 + 4 * k, &v, 4);
    }
  };
  lib.getMotionDataTimeFrame = [] { return 2.0; };
  lib.getTransitionStatus = [] { return 100.0; };
  lib.getProfilAirTransitionStatus = [] { return 100.0; };
  lib.getProfilGrdTransitionStatus = [] { return 0.0; };
  lib.getactiveProfil = [] { return 0; };
  lib.isConnected = [] { return 1; };
  lib.getOutputTimeFrame = [] { return 2.0; };
}

void BM_DashboardFrame(benchmark::State& state) {
  vr::host::Library lib;
  standInEngine(lib);
  vr::dashboard::DashboardOptions o;
  o.ready = true;
  vr::dashboard::Dashboard::Impl impl(lib, o);
  std::size_t bytes = 0;
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    step();
    std::string f = impl.frame();
    bytes = f.size();
    benchmark::DoNotOptimize(f.data());
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes);
  state.counters["allocs_per_frame"] = static_cast<double>(vr::bench::allocationCount() - before) /
                                       static_cast<double>(state.iterations());
}
BENCHMARK(BM_DashboardFrame);

}  // namespace

BENCHMARK_MAIN();
