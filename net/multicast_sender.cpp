#include "net/multicast_sender.h"

#include <chrono>
#include <memory>
#include <string>
#include <system_error>

#include "link/frame_codec.h"
#include "link/link_flags.h"
#include "net/adapter_selection.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace vr::net {

base::Stopwatch senderStopwatch;

namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(100);

// The set-up failures that end the network side (no socket library, no
// adapter) say so through the shared flags.
void endNetworkSide() {
  link::listenThreadRunning.store(false);
  link::listenThreadFinished.store(true);
}

}  // namespace

bool validateMulticastAddress(std::string_view text) {
  int parts = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (++parts > 4 || part.empty()) return false;
    std::uint32_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      if (value > 255) return false;  // also keeps any long run of digits from overflowing
    }
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts == 4;
}

void setMulticastAddr(const char* text) {
  const bool valid = text != nullptr && validateMulticastAddress(text);
  base::ErrorLog log;
  const std::string where =
      std::string(multicastGroup) + " and Port: " + std::to_string(multicastPort);
  if (valid)
    log.info("UDP Controller Thread: Validated multicast IP address. using Multicast address: " + where);
  else
    log.info("UDP Controller Thread: Failed to validate multicast IP address. Using default Multicast address: " +
             where);
}

void sendQueuedMessages(link::FrameSender& frameSender, link::Message& scratch) {
  using namespace vr::link;
  // The network peer gets these as queued: no check value is written.
  while (networkTxQueue.takeFront(scratch)) {
    if (scratch.size() > 2) (void)sendFrame(frameSender, scratch);
  }
  if (autoTxQueue.copyFront(scratch)) {
    if (scratch.size() > 2) {
      if (peerCrcCapable.load() == 1) (void)sealMessage(scratch);
      frameSender.send(scratch);  // whole, never chunked
    }
    if (autoTxQueue.size() > 1) {
      autoTxQueue.popFront();
      senderAutoRepeatCount.store(0);
    } else if (senderAutoRepeatCount.load() > 10) {
      autoTxQueue.popFront();
      senderAutoRepeatCount.store(1);
    } else {
      senderAutoRepeatCount.fetch_add(1);
    }
  }
}

void multicastSenderLoop(MulticastSender& sender, std::uint32_t stopsAtStart) {
  using namespace vr::link;
  base::ErrorLog& log = sender.log;
  log.info("Multicast Thread started.");
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();

  if (const int r = platform::socketLibraryStart(); r != 0) {
    log.info("WSAStartup failed: " + std::to_string(r));
    endNetworkSide();
    return;
  }
  const std::string ip = GetPreferredEthernetAdapter(log);
  if (ip.empty()) {
    log.info("No suitable Ethernet adapter found. Exiting.");
    endNetworkSide();
    platform::socketLibraryRelease();
    return;
  }
  sender.socket = platform::udpSocket();
  if (sender.socket == platform::kInvalidSocket) {
    log.info("Socket failed: " + std::to_string(platform::lastSocketError()));
    platform::socketLibraryRelease();
    return;
  }
  std::uint32_t local = 0;
  if (!platform::parseIpv4(ip.c_str(), local) || !platform::bindAddress(sender.socket, local, 0)) {
    log.info("bind() failed: " + std::to_string(platform::lastSocketError()));
    platform::closeSocket(sender.socket);
    sender.socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
    return;
  }
  // Linux sends a group datagram of a socket bound to an address out of the
  // link that owns the address, whatever the route to 224.0.0.0/4 says;
  // naming the link as the group's interface makes that so on every system.
  // Best effort: where the option is refused the bound address still decides.
  (void)platform::setMulticastInterface(sender.socket, local);
  log.info("Bound to IP: " + ip);

  const platform::SocketHandle s = sender.socket;
  const std::uint32_t to = sender.destinationAddress;
  const std::uint16_t port = sender.destinationPort;
  // A datagram the system refuses is lost silently.
  FrameSender frameSender{[s, to, port](std::span<const std::uint8_t> bytes) {
                            (void)platform::sendDatagram(s, to, port, bytes.data(),
                                                         static_cast<int>(bytes.size()));
                          },
                          1};
  log.info("Starting Timer");
  senderStopwatch.lap();
  senderStopwatch.restart();
  listenThreadRunning.store(true);
  if (networkStopCount.load() != stopsAtStart) listenThreadRunning.store(false);  // stopped meanwhile
  listenThreadFinished.store(false);
  interfaceActive.store(true);
  networkStarted.store(true);

  Message scratch;
  scratch.reserve(4096);
  do {
    if (!interfaceActive.load() || controllerAnswering.load()) {
      // Paused by the host, or the serial controller is the current peer:
      // leave the queues alone.
      base::sleepFor(kIdleSleep);
      continue;
    }
    sendQueuedMessages(frameSender, scratch);
    senderStopwatch.preciseWait();
  } while (listenThreadRunning.load());

  log.info("Closing socket");
  platform::closeSocket(sender.socket);
  sender.socket = platform::kInvalidSocket;
  platform::socketLibraryRelease();
  listenThreadRunning.store(false);
  listenThreadFinished.store(true);
}

void startMulticastSenderThread() {
  const std::uint32_t stops = link::networkStopCount.load();
  auto sender = std::make_shared<MulticastSender>();
  // See startListenThread: no stale finished flag may end a later stop's wait.
  link::listenThreadFinished.store(false);
  platform::Thread thread;
  if (!thread.start([sender, stops] { multicastSenderLoop(*sender, stops); }, /*keepsLibraryLoaded=*/true))
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  thread.detach();
}

}  // namespace vr::net
