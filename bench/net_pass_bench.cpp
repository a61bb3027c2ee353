// Per-pass cost of the two network threads, over loopback only (the group
// itself is never used here):
//   - the multicast sender's queue work on the 36-byte controller frame the
//     game-source tick queues every 2 ms, sent as a real datagram to
//     127.0.0.1 (the system call is the bulk of it);
//   - the same with a 1,206-byte FA FA message, three chunks;
//   - the listen thread's pass on one waiting datagram holding a 38-byte
//     status frame: wait, receive (with the sender filter), parse into
//     networkRxQueue (drained as the host would).
// Global operator new is counted so each benchmark reports allocations in its
// timed loop ("allocs" per iteration).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "link/chunking.h"
#include "link/frame_codec.h"
#include "link/message_queues.h"
#include "net/listen_thread.h"
#include "net/multicast_sender.h"
#include "platform/socket.h"
#include "sources/udp_receiver.h"
#include "bench/allocation_counter.h"

namespace {

using vr::link::Message;

// The link the passes work on.
vr::link::LinkState linkState;
constexpr std::uint16_t kSinkPort = 53297;
constexpr std::uint16_t kListenPort = 53298;

void reportAllocs(benchmark::State& state, long long before) {
  state.counters["allocs"] =
      benchmark::Counter(static_cast<double>(vr::bench::allocationCount() - before),
                         benchmark::Counter::kAvgIterations);
}

// A FrameSender whose datagrams go to a loopback socket nobody reads (the
// kernel drops them once its buffer is full; sendto still succeeds).
struct LoopbackSink {
  LoopbackSink() {
    sink = vr::platform::udpSocket();
    vr::platform::bindAddress(sink, vr::platform::kLoopbackAddress, kSinkPort);
    out = vr::platform::udpSocket();
    vr::platform::bindLoopbackEphemeral(out);
  }
  ~LoopbackSink() {
    vr::platform::closeSocket(out);
    vr::platform::closeSocket(sink);
  }
  vr::link::FrameSender sender() {
    const auto s = out;
    return {[s](std::span<const std::uint8_t> b) {
              vr::platform::sendDatagram(s, vr::platform::kLoopbackAddress, kSinkPort, b.data(),
                                         static_cast<int>(b.size()));
            },
            1};
  }
  vr::platform::SocketHandle sink, out;
};

void runSender(benchmark::State& state, const Message& message) {
  LoopbackSink sink;
  auto sender = sink.sender();
  Message scratch;
  scratch.reserve(4096);
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    // As sendMessagemmf queues it on the game-source thread: copied into a
    // slot that keeps its storage.
    linkState.networkTxQueue.pushCopyIfBelow(message, 150);
    vr::net::sendQueuedMessages(linkState, sender, scratch);
  }
  reportAllocs(state, before);
}

void BM_SenderPassControllerFrame(benchmark::State& state) {
  Message frame(36, 0x40);
  frame[0] = frame[1] = 0xFC;
  runSender(state, frame);
}
BENCHMARK(BM_SenderPassControllerFrame);

void BM_SenderPassChunked1206(benchmark::State& state) {
  Message m(1206, 0x11);
  m[0] = m[1] = 0xFA;
  runSender(state, m);
}
BENCHMARK(BM_SenderPassChunked1206);

void BM_ListenPassOneStatusFrame(benchmark::State& state) {
  linkState.listenPort = kListenPort;
  vr::sources::UdpReceiver receiver;
  if (!receiver.open(kListenPort)) {
    state.SkipWithError("listen port busy");
    return;
  }
  const auto out = vr::platform::udpSocket();
  vr::platform::bindLoopbackEphemeral(out);
  Message status(38);
  status[0] = status[1] = 0xF8;
  for (int i = 2; i < 36; ++i) status[i] = static_cast<std::uint8_t>(i);
  vr::link::sealMessage(status);
  vr::link::ChunkAssembler assembler(&linkState.networkRxQueue);
  std::vector<std::uint8_t> datagram;
  datagram.reserve(vr::sources::kReceiveBufferSize);
  Message taken;
  taken.reserve(64);
  long long accepted = 0;
  const long long before = vr::bench::allocationCount();
  for (auto _ : state) {
    state.PauseTiming();  // the controller's send is not the listener's cost
    vr::platform::sendDatagram(out, vr::platform::kLoopbackAddress, kListenPort, status.data(), 38);
    state.ResumeTiming();
    if (vr::net::receiveDatagram(receiver, datagram) &&
        vr::link::parseFrames(datagram, linkState.networkRxQueue, assembler).accepted)
      ++accepted;
    linkState.networkRxQueue.takeFront(taken);
  }
  reportAllocs(state, before);
  state.counters["accepted"] =
      benchmark::Counter(static_cast<double>(accepted), benchmark::Counter::kAvgIterations);
  vr::platform::closeSocket(out);
  receiver.close();
}
BENCHMARK(BM_ListenPassOneStatusFrame);

}  // namespace

BENCHMARK_MAIN();
