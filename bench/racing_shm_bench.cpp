// Cost per tick of the shared-memory racing readers: each pure decoder on a
// block image, the iRacing decoder on an SDK-sized mapping (300 variables,
// 4 KB buffers, the nine wanted names spread through the table), and each
// reader's whole read on a real named block, which for RaceRoom and
// Project CARS 2 includes the per-tick open by name. Allocations are counted
// with a replaced global operator new (goal: 0 on the 2 ms tick).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/named_event.h"
#include "sources/assetto_corsa_reader.h"
#include "sources/iracing_reader.h"
#include "sources/pcars2_reader.h"
#include "sources/raceroom_reader.h"
#include "sources/rfactor2_decoder.h"
#include "sources/truck_sim_reader.h"
#include "sources/testing/game_fixtures.h"
#include "bench/allocation_counter.h"

namespace {

using namespace vr;
using Bytes = std::vector<std::uint8_t>;

template <class T>
void put(Bytes& b, std::size_t at, T v) {
  // Some fields are unaligned for their type (the float at 25, the double at 12), so the bytes are
  // copied instead of written through a cast pointer.
  std::memcpy(b.data() + at, &v, sizeof v);
}

// Shared loop of the benchmarks here. Anything a caller allocates before calling run is left out
// of the count; whatever step allocates is averaged over the iterations.
template <typename Step>
void run(benchmark::State& state, Step step) {
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    step();
    // Makes the compiler treat memory as read and changed, so the decoder's stores into d are not
    // dropped or carried across iterations.
    benchmark::ClobberMemory();
  }
  // The right side is evaluated first, so the map entry that counters[] creates does not add to
  // the count.
  state.counters["allocs/op"] =
      benchmark::Counter(static_cast<double>(vr::bench::allocationCount() - before) /
                         static_cast<double>(state.iterations()));
}

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

void BM_AssettoCorsaDecode(benchmark::State& state) {
  Bytes b(sources::kAcPhysicsSize);
  put(b, 48, 1.0f);
  base::GameData d;
  std::int32_t last = 0, id = 0;
  run(state, [&] {
    // A new id in each step, so no step hands the decoder the id of the one before.
    put(b, 0, ++id);
    benchmark::DoNotOptimize(sources::decodeAssettoCorsa(span(b), d, last));
  });
}

void BM_RaceRoomDecode(benchmark::State& state) {
  Bytes b(sources::kR3eSize);
  put(b, 168, 0.05);
  base::GameData d;
  // The image stays unchanged, and the figure is the state check and the decode together.
  run(state, [&] {
    benchmark::DoNotOptimize(sources::raceRoomState(span(b)));
    benchmark::DoNotOptimize(sources::decodeRaceRoom(span(b), d));
  });
}

void BM_PCars2Decode(benchmark::State& state) {
  Bytes b(sources::kPCars2Size);
  put(b, 8, 2u);
  base::GameData d;
  run(state, [&] {
    benchmark::DoNotOptimize(sources::pcars2Playing(span(b)));
    benchmark::DoNotOptimize(sources::decodePCars2(span(b), d));
  });
}

void BM_TruckSimDecode(benchmark::State& state) {
  Bytes b(sources::kTruckSize);
  b[0] = 1;
  put(b, 25, 0.3f);
  base::GameData d;
  run(state, [&] { benchmark::DoNotOptimize(sources::decodeTruckSim(span(b), d)); });
}

void BM_RFactor2Decode(benchmark::State& state) {
  Bytes b(sources::kRFactor2Size);
  // Offsets 232, 264 and 296 are the diagonal of a row-major 3x3 matrix of doubles (24 bytes a row
  // plus 8), which makes the orientation the identity.
  for (int r = 0; r < 3; ++r) put(b, 232 + 32 * r, 1.0);
  base::GameData d;
  double last = 0, stamp = 0;
  run(state, [&] {
    // The stamp rises by 2 ms a step, as a record counts as new only when its stamp passes the
    // last one.
    put(b, 12, stamp += 0.002);
    benchmark::DoNotOptimize(sources::decodeRFactor2(span(b), d, last));
  });
}

// An SDK-sized mapping: 300 variables from 144, four 4 KB buffers after the
// table; the wanted names at entries 20, 50, ... 260.
Bytes iracingMapping() {
  constexpr int kVars = 300, kBufLen = 4096;
  // kData is 144 + 144 * 300 = 43344, so the whole image is 43344 + 4 * 4096 = 59728 bytes.
  constexpr std::size_t kTable = 144, kData = kTable + 144 * kVars;
  Bytes b(kData + 4 * kBufLen);
  put<std::int32_t>(b, 4, 1);
  put<std::int32_t>(b, 24, kVars);
  put<std::int32_t>(b, 28, kTable);
  put<std::int32_t>(b, 32, 4);
  put<std::int32_t>(b, 36, kBufLen);
  // Buffer headers are 16 bytes apart: the tick count at 48 + 16 * i, the data offset at 52 + 16 *
  // i. Buffer 1 has its offset, 47440, at 68.
  for (int i = 0; i < 4; ++i)
    put<std::int32_t>(b, 52 + 16 * i, static_cast<std::int32_t>(kData + kBufLen * i));
  const char* wanted[] = {"LatAccel",  "LongAccel", "VertAccel", "YawRate", "RollRate",
                          "PitchRate", "Yaw",       "Roll",      "Pitch"};
  for (int e = 0; e < kVars; ++e) {
    const std::size_t at = kTable + 144 * static_cast<std::size_t>(e);
    // Each variable gets its own four bytes in the buffer; the last ends at 1200, well inside the
    // 4096.
    put<std::int32_t>(b, at + 4, 4 * e);
    // Entry 50 gives w = 1, "LongAccel". Entry 290 also falls on the step of 30 but gives w = 9,
    // past the array, so the w < 9 test leaves it a filler name.
    const int w = (e - 20) / 30;
    const std::string name =
        (e >= 20 && (e - 20) % 30 == 0 && w < 9) ? wanted[w] : "Var" + std::to_string(e);
    // No terminator is copied; the zero-filled image supplies it.
    std::memcpy(b.data() + at + 16, name.data(), name.size());
  }
  return b;
}

void BM_IRacingNewBuffer(benchmark::State& state) {
  Bytes b = iracingMapping();
  // Sized for the whole mapping and allocated before run, so it costs nothing in the count.
  std::vector<std::uint8_t> copy(std::max(sources::kIRacingCopySize, b.size()));
  base::GameData d;
  std::int32_t last = 0, tick = 0;
  run(state, [&] {
    ++tick;
    // The rising tick goes round the four headers, so the newest buffer moves each step: tick 1
    // lands at 64, tick 4 back at 48.
    put(b, 48 + 16 * (tick % 4), tick);
    benchmark::DoNotOptimize(sources::decodeIRacing(span(b), copy, last, d));
  });
}

void BM_IRacingSameBuffer(benchmark::State& state) {
  Bytes b = iracingMapping();
  // Buffer 0 holds tick 10, the others 0, and last starts at 10: the newest buffer is one already
  // taken.
  put<std::int32_t>(b, 48, 10);
  std::vector<std::uint8_t> copy(std::max(sources::kIRacingCopySize, b.size()));
  base::GameData d;
  std::int32_t last = 10;
  run(state, [&] { benchmark::DoNotOptimize(sources::decodeIRacing(span(b), copy, last, d)); });
}

// Whole reads on real named blocks, as the game-source thread does them.
void BM_RaceRoomRead(benchmark::State& state) {
  sources::testing::GameBlock game(sources::kR3eName, sources::kR3eSize);
  sources::RaceRoomReader r;
  base::GameData data;
  r.shm.open(sources::kR3eName, sources::kR3eSize);
  run(state, [&] { benchmark::DoNotOptimize(r.read(data)); });
  r.close();
}

void BM_PCars2Read(benchmark::State& state) {
  sources::testing::GameBlock game(sources::kPCars2Name, sources::kPCars2Size);
  game.put<std::uint32_t>(8, 2);
  sources::PCars2Reader r;
  base::GameData data;
  r.open();
  run(state, [&] { benchmark::DoNotOptimize(r.read(data)); });
  r.close();
}

void BM_AssettoCorsaRead(benchmark::State& state) {
  sources::testing::GameBlock game(sources::kAcPhysicsName, sources::kAcPhysicsSize);
  sources::AssettoCorsaEvoReader r;
  base::GameData data;
  // The view is mapped from the opened block, so the open has to come first.
  r.physics.openExisting(sources::kAcPhysicsName, false);
  r.physics.mapView(sources::kAcPhysicsSize, false);
  std::int32_t id = 0;
  run(state, [&] {
    game.put(0, ++id);
    benchmark::DoNotOptimize(r.read(data));
  });
}

void BM_IRacingRead(benchmark::State& state) {
  const Bytes image = iracingMapping();
  sources::testing::GameBlock game(sources::kIRacingMapName, image.size());
  // image[i] is a single byte, so the copy goes byte by byte, and it is complete before the reader
  // starts.
  for (std::size_t i = 0; i < image.size(); ++i) game.put(i, image[i]);
  platform::NamedEvent event;
  // The event exists under its name before startUp runs; this benchmark creates it but does not
  // signal it.
  event.create(sources::kIRacingEventName);
  sources::IRacingReader r;
  base::GameData data;
  r.startUp();
  r.openMarker = r.openMarker2 = true;
  std::int32_t tick = 0;
  run(state, [&] {
    ++tick;
    game.put<std::int32_t>(48 + 16 * (tick % 4), tick);
    benchmark::DoNotOptimize(r.read(data));
  });
  r.close();
}

BENCHMARK(BM_AssettoCorsaDecode);
BENCHMARK(BM_RaceRoomDecode);
BENCHMARK(BM_PCars2Decode);
BENCHMARK(BM_TruckSimDecode);
BENCHMARK(BM_RFactor2Decode);
BENCHMARK(BM_IRacingNewBuffer);
BENCHMARK(BM_IRacingSameBuffer);
BENCHMARK(BM_AssettoCorsaRead);
BENCHMARK(BM_RaceRoomRead);
BENCHMARK(BM_PCars2Read);
BENCHMARK(BM_IRacingRead);

}  // namespace

// Stays outside the unnamed namespace because it defines main.
BENCHMARK_MAIN();
