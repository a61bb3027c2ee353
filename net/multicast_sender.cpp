#include "net/multicast_sender.h"

#include <chrono>
#include <memory>
#include <string>
#include <utility>

#include "base/stopwatch.h"
#include "link/frame_codec.h"
#include "net/adapter_selection.h"
#include "net/network_side.h"
#include "net/socket_owners.h"
#include "platform/clock.h"
#include "platform/socket.h"

namespace vr::net {

namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(100);

// What the set-up leaves for the passes: a UDP socket bound to the chosen
// adapter, or none. A failure with no socket library or no adapter ends the
// network side through the shared flags; a socket that cannot be made or
// bound leaves them as they are.
struct SenderSocket {
  OwnedSocket socket;
  bool endsNetworkSide = false;
};

SenderSocket setUpSenderSocket(const SocketLibrary& library, base::ErrorLog& log) {
  SenderSocket out;
  if (!library.started()) {
    log.info("WSAStartup failed: " + std::to_string(library.result()));
    out.endsNetworkSide = true;
    return out;
  }
  const std::string ip = GetPreferredEthernetAdapter(log);
  if (ip.empty()) {
    log.info("No suitable Ethernet adapter found. Exiting.");
    out.endsNetworkSide = true;
    return out;
  }
  OwnedSocket socket(platform::udpSocket());
  if (!socket.valid()) {
    log.info("Socket failed: " + std::to_string(platform::lastSocketError()));
    return out;
  }
  std::uint32_t local = 0;
  if (!platform::parseIpv4(ip.c_str(), local) || !platform::bindAddress(socket.get(), local, 0)) {
    log.info("bind() failed: " + std::to_string(platform::lastSocketError()));
    return out;
  }
  // Windows sends a group datagram out of the interface its routing table
  // picks for 224.0.0.0/4, whatever address the socket is bound to: only
  // IP_MULTICAST_IF makes the datagrams leave by the adapter the selection
  // chose (Linux already takes the link that owns the bound address). Best
  // effort: where the option is refused the system's own choice stands.
  (void)platform::setMulticastInterface(socket.get(), local);
  log.info("Bound to IP: " + ip);
  out.socket = std::move(socket);
  return out;
}

// The passes, while listenThreadRunning is set.
void runSenderPasses(link::LinkState& link, const MulticastSender& sender, platform::SocketHandle s,
                     std::uint32_t stopsAtStart) {
  const std::uint32_t to = sender.destinationAddress;
  const std::uint16_t port = sender.destinationPort;
  // A datagram the system refuses is lost silently.
  link::FrameSender frameSender{[s, to, port](std::span<const std::uint8_t> bytes) {
                                  (void)platform::sendDatagram(s, to, port, bytes.data(),
                                                               static_cast<int>(bytes.size()));
                                },
                                1};
  link.senderStopwatch.lap();
  link.senderStopwatch.restart();
  beginNetworkSide(link, stopsAtStart);

  link::Message scratch;
  scratch.reserve(4096);
  // Checked before each pass: a stop that came before the set-up ended
  // (beginNetworkSide left the flag down) sends nothing at all.
  while (link.listenThreadRunning.load()) {
    if (!link.interfaceActive.load() || link.controllerAnswering.load()) {
      // Paused by the host, or the serial controller is the current peer:
      // leave the queues alone.
      base::sleepFor(kIdleSleep);
      continue;
    }
    sendQueuedMessages(link, frameSender, scratch);
    // Next pass after 2000 us, or at once when sendMessage queues for the
    // network peer.
    link.senderStopwatch.preciseWait(&link.networkTxWaker);
  }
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
    log.info("UDP Controller Thread: Validated multicast IP address. using Multicast address: " +
             where);
  else
    log.info(
        "UDP Controller Thread: Failed to validate multicast IP address. Using default Multicast "
        "address: " +
        where);
}

void sendQueuedMessages(link::LinkState& link, link::FrameSender& frameSender,
                        link::Message& scratch) {
  // The network peer gets these as queued: no check value is written.
  while (link.networkTxQueue.takeFront(scratch)) {
    if (scratch.size() > 2) (void)link::sendFrame(frameSender, scratch);
  }
  if (link.autoTxQueue.copyFront(scratch)) {
    if (scratch.size() > 2) {
      if (link.peerCrcCapable.load() == 1) (void)link::sealMessage(scratch);
      frameSender.send(scratch);  // whole, never chunked
    }
    link::advanceAutoMessage(link.autoTxQueue, link.senderAutoRepeatCount);
  }
}

void multicastSenderLoop(link::LinkState& link, MulticastSender& sender,
                         std::uint32_t stopsAtStart) {
  base::ErrorLog& log = sender.log;
  log.info("Multicast Thread started.");
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();

  bool endsNetworkSide = false;
  {
    // Declared in this order so that the socket is closed before the library
    // is released, on every way out.
    const SocketLibrary library;
    SenderSocket setUp = setUpSenderSocket(library, log);
    endsNetworkSide = setUp.endsNetworkSide;
    if (setUp.socket.valid()) {
      log.info("Starting Timer");
      runSenderPasses(link, sender, setUp.socket.get(), stopsAtStart);
      log.info("Closing socket");
      endsNetworkSide = true;
    }
  }
  if (endsNetworkSide) endNetworkSide(link);
}

void startMulticastSenderThread(link::LinkState& link) {
  auto sender = std::make_shared<MulticastSender>();
  startNetworkThread(
      link, [&link, sender](std::uint32_t stops) { multicastSenderLoop(link, *sender, stops); });
}

}  // namespace vr::net
