#include "net/listen_thread.h"

#include <memory>
#include <string>
#include <system_error>

#include "base/stopwatch.h"
#include "link/chunking.h"
#include "link/frame_codec.h"
#include "link/link_flags.h"
#include "link/message_queues.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace vr::net {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPassSleep = std::chrono::milliseconds(2);
constexpr auto kSerialPeerSleep = std::chrono::milliseconds(100);

}  // namespace

void setUDPport(std::uint16_t port) {
  listenPort.store(port);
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

void listenLoop(base::ErrorLog& log, std::uint32_t stopsAtStart, std::chrono::nanoseconds peerSilence) {
  using namespace vr::link;
  log.info("Udp listen thread: starting");
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();
  listenThreadRunning.store(true);
  if (networkStopCount.load() != stopsAtStart) listenThreadRunning.store(false);  // stopped meanwhile
  listenThreadFinished.store(false);
  interfaceActive.store(true);
  networkStarted.store(true);

  sources::UdpReceiver receiver;
  // A port that cannot be bound is reported by the receiver's own log; the
  // thread still runs its passes and simply hears nothing.
  (void)receiver.open(listenPort.load());
  log.info("Udp listen thread: port opened starting main routine");

  ChunkAssembler assembler(&networkRxQueue);
  std::vector<std::uint8_t> datagram;
  datagram.reserve(sources::kReceiveBufferSize);
  auto lastFrameTime = Clock::now();

  while (listenThreadRunning.load()) {
    // The serial controller is the current peer: leave the datagrams in the
    // socket's buffer.
    while (controllerAnswering.load() && listenThreadRunning.load()) base::sleepFor(kSerialPeerSleep);

    // Each datagram is parsed on its own: an incomplete frame at its end is
    // dropped with it.
    if (receiveDatagram(receiver, datagram) && parseFrames(datagram, networkRxQueue, assembler)) {
      networkPeerActive.store(true);
      lastFrameTime = Clock::now();
    }
    if (Clock::now() - lastFrameTime >= peerSilence && networkPeerActive.load()) {
      networkPeerActive.store(false);
      controllerTxQueue.clear();
      networkTxQueue.clear();
    }
    base::sleepFor(kPassSleep);
  }

  log.info("Udp listen thread: closing");
  receiver.close();
  listenThreadRunning.store(false);
  listenThreadFinished.store(true);
}

void startListenThread() {
  const std::uint32_t stops = link::networkStopCount.load();
  auto log = std::make_shared<base::ErrorLog>();
  // A finished flag left by an earlier network thread must not end the wait
  // of a stopMMFtoSerial_Thread that comes before this thread's own set-up.
  link::listenThreadFinished.store(false);
  platform::Thread thread;
  if (!thread.start([log, stops] { listenLoop(*log, stops); }, /*keepsLibraryLoaded=*/true))
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  thread.detach();
}

}  // namespace vr::net
