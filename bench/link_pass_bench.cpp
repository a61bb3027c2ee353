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
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/controller_port.h"

namespace {

using namespace vr::link;

// The link the benchmark drives, as the interface loop would.
LinkState linkState;

std::uint8_t controllerFrame[36] = {0xFC, 0xFC};

void drain() {
  std::uint8_t buffer[kHostMessageMax];
  while (readMessage(linkState, buffer) > 0) {
  }
  linkState.controllerRxQueue.clear();
}

// The per-tick case: one controller frame per pass, nothing to read.
void BM_IdentifiedPass(benchmark::State& state) {
  ChunkAssembler assembler(&linkState.controllerRxQueue);
  controllerFrame[34] = 0x0A;
  controllerFrame[35] = 0x0D;
  for (auto _ : state) {
    sendMessage(linkState, controllerFrame, 36);
    if (!runIdentifiedPass(linkState, assembler)) {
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
  ChunkAssembler assembler(&linkState.controllerRxQueue);
  const std::string report = "report";
  std::uint8_t ask[12] = {0xFE, 0xFE, 6, 0};
  std::copy(report.begin(), report.end(), ask + 4);
  ask[10] = 0x0A;
  ask[11] = 0x0D;
  const std::uint8_t autoText[] = "AUTOMESSAGE\n\r";
  std::int64_t passes = 0;
  for (auto _ : state) {
    sendMessage(linkState, controllerFrame, 36);
    sendMessage(linkState, ask, 12);
    if (linkState.autoTxQueue.empty()) autoMessage(linkState, autoText);
    if (!runIdentifiedPass(linkState, assembler)) {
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
  linkState.interfaceThreadRunning = true;
  if (!openLinkPort(linkState, 7)) {
    std::fprintf(stderr, "no port COM7: run through tests/with_rigsim.sh with rigsim on COM7\n");
    return 1;
  }
  linkState.portIdentified = true;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  closeLinkPort(linkState);
  return 0;
}
