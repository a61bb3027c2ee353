// Decode cost per datagram of the UDP racing decoders (DiRT Rally 2 in both
// outputs, F1 motion and extended motion, WRC, BeamNG, Live for Speed,
// Forza, Gran Turismo 7 with its decryption), each with the
// gravity split its reader runs, and per NoLimits 2 reply over a recorded
// ride (the rates and speeds included). Allocations are counted with a
// replaced global operator new (goal: 0, the decoders run on the 2 ms tick).
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "sources/beamng_decoder.h"
#include "sources/dirt_rally2_decoder.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/f1_decoder.h"
#include "sources/forza_decoder.h"
#include "sources/gran_turismo_decoder.h"
#include "sources/gravity.h"
#include "sources/lfs_decoder.h"
#include "sources/nolimits2_decoder.h"
#include "sources/wrc_decoder.h"
#include "bench/decode_loop.h"

namespace {

using namespace vr;
using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const std::string& name) {
  std::ifstream in(std::string(VR_TESTDATA_DIR) + "/" + name, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "missing %s\n", name.c_str());
    std::abort();
  }
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }

using vr::bench::runDecodes;

void BM_DirtRally2(benchmark::State& state) {
  const Bytes logged = readFile("dr2_logger/dr2_reconstructed_20pkts_264B.bin");
  const Bytes datagram(logged.begin(), logged.begin() + sources::kDirtRally2Length);
  base::GameData d;
  runDecodes(state, [&] { sources::decodeDirtRally2(span(datagram), d); });
}
BENCHMARK(BM_DirtRally2);

// The logged stage's packets in turn: direction vectors to angles, the
// speeds along the car's axes, the rates against the previous packet.
void BM_DirtRally2Standard(benchmark::State& state) {
  const Bytes logged = readFile("dr2_logger/dr2_reconstructed_20pkts_264B.bin");
  base::GameData d, previous;
  d.timeFrame = 16.7;
  std::size_t k = 0;
  runDecodes(state, [&] {
    const std::span<const std::uint8_t> packet(logged.data() + 264 * k, 264);
    sources::decodeDirtRally2Standard(packet, d, previous);
    k = (k + 1) % 20;
  });
}
BENCHMARK(BM_DirtRally2Standard);

void BM_F1Motion(benchmark::State& state) {
  const Bytes motion = readFile("f1_z0mt3c/2024-motion-1.bin");
  base::GameData d;
  runDecodes(state, [&] {
    sources::applyF1(span(motion), d);
    sources::addGravity(d);
  });
}
BENCHMARK(BM_F1Motion);

void BM_F1MotionEx(benchmark::State& state) {
  const Bytes ex = readFile("f1_z0mt3c/2024-motionEx-1.bin");
  base::GameData d;
  runDecodes(state, [&] {
    sources::applyF1(span(ex), d);
    sources::addGravity(d);
  });
}
BENCHMARK(BM_F1MotionEx);

void BM_Wrc(benchmark::State& state) {
  Bytes b(sources::kWrcMinLength + 116, 0);
  const float vectors[9] = {0.5f, 0.86f, 0.02f, 0.86f, -0.5f, 0.01f, 0.03f, 0.99f, 0.1f};
  for (int i = 0; i < 9; ++i) putF32(b, 85 + 4 * i, vectors[i]);
  base::GameData d, previous;
  d.timeFrame = 16.7;
  runDecodes(state, [&] { sources::decodeWrc(span(b), d, previous); });
}
BENCHMARK(BM_Wrc);

void BM_BeamNg(benchmark::State& state) {
  Bytes b(sources::kBeamNgLength, 0);
  std::memcpy(b.data(), "BNG1", 4);
  for (int i = 1; i < 22; ++i) putF32(b, 4 * i, 0.01f * static_cast<float>(i));
  base::GameData d;
  runDecodes(state, [&] {
    sources::applyBeamNg(span(b), d);
    sources::addGravity(d);
  });
}
BENCHMARK(BM_BeamNg);

void BM_Lfs(benchmark::State& state) {
  Bytes b(sources::kLfsLength, 0);
  std::memcpy(b.data(), "LFST", 4);
  for (int i = 3; i < 12; ++i) putF32(b, 4 * i, 0.1f * static_cast<float>(i));
  base::GameData d;
  runDecodes(state, [&] {
    sources::applyLfs(span(b), d);
    sources::addGravity(d);
  });
}
BENCHMARK(BM_Lfs);

// A 311-byte Dash packet of a race in progress; only its sled part is read.
void BM_Forza(benchmark::State& state) {
  Bytes b(311, 0);
  const std::int32_t raceOn = 1;
  std::memcpy(b.data(), &raceOn, 4);
  for (int i = 2; i < 17; ++i) putF32(b, 4 * i, 0.05f * static_cast<float>(i));
  base::GameData d;
  runDecodes(state, [&] { sources::decodeForza(span(b), d); });
}
BENCHMARK(BM_Forza);

// Gran Turismo 7 as the reader takes a datagram: its check (a decryption),
// the decryption into the reader's buffer, the decode. The real encrypted
// 'A' packet (296 bytes, five key-stream blocks), then a recorded 'C'
// packet cut to 'B' (316 bytes) and encrypted as the console does.
void gt7Decodes(benchmark::State& state, const Bytes& datagram) {
  std::uint8_t packet[sources::kGt7MaxLength];
  sources::GranTurismoHistory h;
  base::GameData d;
  runDecodes(state, [&] {
    if (sources::granTurismoDatagram(span(datagram)) &&
        sources::decryptGranTurismo(span(datagram), packet)) {
      h.packetId -= 1;  // each call a new frame, so the 'A' accelerations run
      sources::decodeGranTurismo({packet, datagram.size()}, h, d);
    }
  });
}
void BM_Gt7EncryptedA(benchmark::State& state) {
  gt7Decodes(state, readFile("gt7/encrypted_A_296.bin"));
}
BENCHMARK(BM_Gt7EncryptedA);
void BM_Gt7EncryptedB(benchmark::State& state) {
  Bytes b = readFile("gt7/demo_C_368_turns.bin");
  b.resize(sources::kGt7LengthB);
  sources::encryptGranTurismo({b.data(), b.size()}, 0x12345678u);
  gt7Decodes(state, b);
}
BENCHMARK(BM_Gt7EncryptedB);

void putBe32(Bytes& b, std::size_t at, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

// Replies rebuilt from the recorded ride's rows, taken in turn; every one
// is a new frame, so each call runs the whole decode.
void BM_NoLimits2Reply(benchmark::State& state) {
  std::ifstream in(std::string(VR_TESTDATA_DIR) + "/nl2_py_nl2telemetry/py_nl2telemetry_view.csv");
  std::string line;
  std::getline(in, line);
  std::vector<Bytes> replies;
  while (std::getline(in, line)) {
    double col[12];
    const char* p = line.c_str();
    for (double& c : col) {
      char* end;
      c = std::strtod(p, &end);
      p = *end == ',' ? end + 1 : end;
    }
    Bytes b(sources::kNl2TelemetryLength, 0);
    b[0] = 'N';
    b[2] = sources::kNl2TypeTelemetry;
    b[8] = sources::kNl2TelemetryDataSize;
    putBe32(b, 9, 1);
    putBe32(b, 13, static_cast<std::uint32_t>(col[0]) + 1);
    const auto f = [&](std::size_t at, double v) {
      const float x = static_cast<float>(v);
      std::uint32_t u;
      std::memcpy(&u, &x, 4);
      putBe32(b, at, u);
    };
    f(41, col[8]);
    for (int i = 0; i < 4; ++i) f(57 + 4 * i, col[4 + i]);
    for (int i = 0; i < 3; ++i) f(73 + 4 * i, col[9 + i]);
    b[85] = 'L';
    replies.push_back(std::move(b));
  }
  sources::Nl2Motion m;
  base::GameData d;
  d.timeFrame = 16.7;
  std::size_t next = 0;
  runDecodes(state, [&] {
    sources::decodeNl2Reply(span(replies[next]), m, d);
    if (++next == replies.size()) next = 0;
  });
}
BENCHMARK(BM_NoLimits2Reply);

}  // namespace

BENCHMARK_MAIN();
