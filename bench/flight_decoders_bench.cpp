// Decode cost per datagram of the four flight readers' decoders, on what
// gamesim sends in the banked turn (X-Plane with sets 3, 17, 66 and 135, the
// DCS line, Condor 2's key=value lines, one SimConnect object data record),
// plus the 509-byte 14-set X-Plane datagram shape of a real capture.
// Allocations are counted with a replaced global operator new (goal: 0,
// the decoders run on the 2 ms tick).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sources/condor_decoder.h"
#include "sources/dcs_decoder.h"
#include "sources/simconnect_records.h"
#include "sources/xplane_decoder.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/telemetry_encoders.h"
#include "bench/decode_loop.h"

namespace {

using namespace vr;

std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using vr::bench::runDecodes;

const gamesim::FlightState kTurn = gamesim::flightAt(40);

void BM_XPlaneFourSets(benchmark::State& state) {
  const auto d = gamesim::xplaneDatagram(kTurn);
  base::GameData g;
  std::int32_t ground = 0;
  runDecodes(state, [&] {
    benchmark::DoNotOptimize(sources::decodeXPlane({d.data(), d.size()}, g, ground));
  });
}

void BM_XPlane14Sets(benchmark::State& state) {
  // 5-byte header and 14 records, sets 3 to 132 as in a parked-aircraft capture.
  std::vector<std::uint8_t> d = {'D', 'A', 'T', 'A', '*'};
  for (std::int32_t set : {3, 8, 10, 11, 14, 15, 16, 17, 20, 21, 26, 37, 45, 132}) {
    const std::size_t at = d.size();
    d.resize(at + 36);
    std::memcpy(&d[at], &set, 4);
    const float v[8] = {1.5f, 2.5f, 30.5f, 0, -999, -999, -999, -999};
    std::memcpy(&d[at + 4], v, 32);
  }
  base::GameData g;
  std::int32_t ground = 0;
  runDecodes(state, [&] {
    benchmark::DoNotOptimize(sources::decodeXPlane({d.data(), d.size()}, g, ground));
  });
}

void BM_Dcs(benchmark::State& state) {
  const std::string d = gamesim::dcsDatagram(kTurn);
  base::GameData g;
  runDecodes(state, [&] { benchmark::DoNotOptimize(sources::decodeDcs(bytes(d), g)); });
}

void BM_Condor(benchmark::State& state) {
  const std::string d = gamesim::condorDatagram(kTurn);
  sources::CondorValues stored;
  base::GameData g;
  runDecodes(state, [&] { benchmark::DoNotOptimize(sources::decodeCondor(bytes(d), stored, g)); });
}

void BM_SimConnectRecord(benchmark::State& state) {
  const auto r = simdouble::objectDataRecord(0, gamesim::simConnectState(kTurn));
  base::GameData g;
  std::int32_t ground = 0;
  runDecodes(state, [&] {
    benchmark::DoNotOptimize(sources::decodeSimConnectRecord({r.data(), r.size()}, g, ground));
  });
}

BENCHMARK(BM_XPlaneFourSets);
BENCHMARK(BM_XPlane14Sets);
BENCHMARK(BM_Dcs);
BENCHMARK(BM_Condor);
BENCHMARK(BM_SimConnectRecord);

}  // namespace

BENCHMARK_MAIN();
