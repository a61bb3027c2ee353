// Cost of one pass of the interface loop with a controller identified,
// without its 2 ms pacing wait, on a real pty with rigsim at the far end:
// the engine's 36-byte controller frame queued through sendMessage, sealed
// and written, the driver asked for waiting bytes, what waits read and
// parsed. Needs rigsim on COM7 with the modem-line shim:
//   tests/with_rigsim.sh native <build>/hostbin/libvr_modem_shim.so <dir> \
//     <build>/bin/rigsim --quiet --port 'COM7:id=VID_1A86&PID_7523' -- \
//     <build>/bin/link_pass_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "link/chunking.h"
#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_flags.h"
#include "link/message_queues.h"
#include "link/serial_port.h"

namespace {

using namespace vr::link;

std::uint8_t controllerFrame[36] = {0xFC, 0xFC};

void drain() {
  std::uint8_t buffer[kHostMessageMax];
  while (readMessage(buffer) > 0) {
  }
  controllerRxQueue.clear();
}

// The per-tick case: one controller frame per pass, nothing to read.
void BM_IdentifiedPass(benchmark::State& state) {
  ChunkAssembler assembler(&controllerRxQueue);
  controllerFrame[34] = 0x0A;
  controllerFrame[35] = 0x0D;
  for (auto _ : state) {
    sendMessage(controllerFrame, 36);
    if (!runIdentifiedPass(assembler)) {
      state.SkipWithError("the port failed");
      break;
    }
  }
  drain();
}
BENCHMARK(BM_IdentifiedPass);

// A pass that also writes the raw auto message and finds rigsim's reply
// frames waiting to be read and parsed (one report asked for per pass).
void BM_IdentifiedPassWithRepliesAndAuto(benchmark::State& state) {
  ChunkAssembler assembler(&controllerRxQueue);
  const std::string report = "report";
  std::uint8_t ask[12] = {0xFE, 0xFE, 6, 0};
  std::copy(report.begin(), report.end(), ask + 4);
  ask[10] = 0x0A;
  ask[11] = 0x0D;
  const std::uint8_t autoText[] = "AUTOMESSAGE\n\r";
  std::int64_t passes = 0;
  for (auto _ : state) {
    sendMessage(controllerFrame, 36);
    sendMessage(ask, 12);
    if (autoTxQueue.empty()) autoMessage(autoText);
    if (!runIdentifiedPass(assembler)) {
      state.SkipWithError("the port failed");
      break;
    }
    if (++passes % 64 == 0) drain();
  }
  drain();
}
BENCHMARK(BM_IdentifiedPassWithRepliesAndAuto);

}  // namespace

int main(int argc, char** argv) {
  // sendMessage needs a link thread; the benchmark plays the loop.
  interfaceThreadRunning = true;
  if (!openLinkPort(7)) {
    std::fprintf(stderr, "no port COM7: run through tests/with_rigsim.sh with rigsim on COM7\n");
    return 1;
  }
  portIdentified = true;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  closeLinkPort();
  return 0;
}
