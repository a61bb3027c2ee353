#include "net/listen_thread.h"

#include <memory>
#include <string>

#include "base/stopwatch.h"
#include "link/chunking.h"
#include "link/frame_codec.h"
#include "link/message_queues.h"
#include "net/network_side.h"
#include "platform/clock.h"

namespace vr::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPassSleep = std::chrono::milliseconds(2);
constexpr auto kSerialPeerSleep = std::chrono::milliseconds(100);

}  // namespace

void setUDPport(link::LinkState& link, std::uint16_t port) {
  link.listenPort.store(port);
  base::ErrorLog log;
  log.info("UDP Controller Thread : Set UdpPort : " + std::to_string(port));
}

bool receiveDatagram(sources::UdpReceiver& receiver, std::vector<std::uint8_t>& out) {
  out.clear();
  if (platform::waitReadable(receiver.socket, 0, 1) <= 0) return false;
  const int n = receiver.receive();
  if (n <= 0) return false;
  out.assign(receiver.buffer, receiver.buffer + n);
  return true;
}

void listenLoop(link::LinkState& link, base::ErrorLog& log, std::uint32_t stopsAtStart,
                std::chrono::nanoseconds peerSilence) {
  log.info("Udp listen thread: starting");
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();
  beginNetworkSide(link, stopsAtStart);

  sources::UdpReceiver receiver;
  // A port that cannot be bound is reported by the receiver's own log; the
  // thread still runs its passes and simply hears nothing.
  (void)receiver.open(link.listenPort.load());
  log.info("Udp listen thread: port opened starting main routine");

  link::ChunkAssembler assembler(&link.networkRxQueue);
  std::vector<std::uint8_t> datagram;
  datagram.reserve(sources::kReceiveBufferSize);
  auto lastFrameTime = Clock::now();

  while (link.listenThreadRunning.load()) {
    // The serial controller is the current peer: leave the datagrams in the
    // socket's buffer.
    while (link.controllerAnswering.load() && link.listenThreadRunning.load())
      base::sleepFor(kSerialPeerSleep);

    // Each datagram is parsed on its own: an incomplete frame at its end is
    // dropped with it.
    if (receiveDatagram(receiver, datagram)) {
      const link::FrameParse parsed = link::parseFrames(datagram, link.networkRxQueue, assembler);
      link::notePeerVersion(link, parsed.peerVersion);
      if (parsed.accepted) {
        link.networkPeerActive.store(true);
        lastFrameTime = Clock::now();
      }
    }
    if (Clock::now() - lastFrameTime >= peerSilence && link.networkPeerActive.load()) {
      link.networkPeerActive.store(false);
      link.controllerTxQueue.clear();
      link.networkTxQueue.clear();
    }
    base::sleepFor(kPassSleep);
  }

  log.info("Udp listen thread: closing");
  receiver.close();
  endNetworkSide(link);
}

void startListenThread(link::LinkState& link) {
  auto log = std::make_shared<base::ErrorLog>();
  startNetworkThread(link, [&link, log](std::uint32_t stops) { listenLoop(link, *log, stops); });
}

}  // namespace vr::net
