#include "sources/udp_receiver.h"

#include <string>

#include "platform/clock.h"
#include "platform/ipv4_interfaces.h"

namespace vr::sources {

namespace {

// Datagrams from rejected senders taken per receive() call before it reports
// "none waiting": enough that a stray one costs the game no tick, bounded so
// that a flood cannot hold the 2 ms tick.
constexpr int kMaxRejectsPerReceive = 16;

// How long a probe waits for a datagram it may accept.
constexpr long kProbeWaitUs = 20000;

std::string dotted(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
         std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
}

}  // namespace

bool senderAccepted(std::uint32_t sender, const AcceptedNet* nets, std::size_t count) {
  if ((sender >> 24) == 127) return true;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t mask = nets[i].netmask;
    if (mask == 0) {
      if (sender == nets[i].address) return true;
    } else if ((sender & mask) == (nets[i].address & mask)) {
      return true;
    }
  }
  return false;
}

UdpReceiver::UdpReceiver() { log_.info("Udp class init"); }

bool UdpReceiver::open(int port) {
  log_.info("Opening port: " + std::to_string(port));
  lastResult = platform::socketLibraryStart();
  if (lastResult != 0) {
    log_.error("WSAStartup failed with error: " + std::to_string(lastResult));
    return false;
  }
  socket = platform::udpSocket();
  if (socket == platform::kInvalidSocket) {
    log_.error("Socket creation failed with error: " + std::to_string(platform::lastSocketError()));
    platform::socketLibraryRelease();
    return false;
  }
  if (!platform::setNonBlocking(socket)) {
    log_.error("Setting non-blocking mode failed with error: " +
               std::to_string(platform::lastSocketError()));
    platform::closeSocket(socket);
    socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
    return false;
  }
  if (!platform::bindAnyInterface(socket, static_cast<std::uint16_t>(port))) {
    log_.error("Binding socket failed with error: " + std::to_string(platform::lastSocketError()));
    platform::closeSocket(socket);
    socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
    return false;
  }
  // The sender filter's view of the network, taken once per connection.
  takeInterfaces();
  port_ = port;
  log_.info("Port " + std::to_string(port) + " opened successfully.");
  return true;
}

void UdpReceiver::takeInterfaces() {
  netCount_ = 0;
  for (const auto& i : platform::ipv4Interfaces()) {
    if (netCount_ == kMaxAcceptedNets) break;
    nets_[netCount_++] = AcceptedNet{i.address, i.netmask};
  }
}

bool UdpReceiver::accepted() const {
  return senderAccepted(senderAddress, nets_, netCount_) &&
         (onlyFrom == 0 || senderAddress == onlyFrom);
}

bool UdpReceiver::sendByte(std::uint32_t address, std::uint16_t port, std::uint8_t byte) {
  return socket != platform::kInvalidSocket &&
         platform::sendDatagram(socket, address, port, &byte, 1) == 1;
}

void UdpReceiver::refuse(int port) {
  ++rejected_;
  if (refusalLogged_) return;
  refusalLogged_ = true;
  if (senderAccepted(senderAddress, nets_, netCount_)) {
    log_.error("Datagrams to port " + std::to_string(port) + " from " + dotted(senderAddress) +
               " refused: only " + dotted(onlyFrom) + ", the address set for this game, is read.");
    return;
  }
  log_.error("Datagrams to port " + std::to_string(port) + " from " + dotted(senderAddress) +
             " refused: telemetry is taken only from this computer or from a computer on the "
             "subnet of one of its network interfaces, and that sender is on neither. Run the "
             "game on this computer or on one in the same subnet.");
}

int UdpReceiver::probe(int port, const Greeting* greeting) {
  lastResult = platform::socketLibraryStart();
  if (lastResult != 0) {
    probeNotes.say(base::ConsoleLevel::Info, "WSAStartup failed with error: %d\n", lastResult);
    return dataSeen;
  }
  socket = platform::udpSocket();
  if (socket == platform::kInvalidSocket) {
    probeNotes.say(base::ConsoleLevel::Info, "socket failed with error: %ld\n",
                   static_cast<long>(platform::lastSocketError()));
    platform::socketLibraryRelease();
    return dataSeen;
  }
  if (!platform::setNonBlocking(socket)) {
    probeNotes.say(base::ConsoleLevel::Info, "ioctl Socket failed with error: %ld\n",
                   static_cast<long>(platform::lastSocketError()));
    platform::closeSocket(socket);
    socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
    return dataSeen;
  }
  if (!platform::bindAnyInterface(socket, static_cast<std::uint16_t>(port))) {
    probeNotes.say(base::ConsoleLevel::Info, "bind socket failed with error: %ld\n",
                   static_cast<long>(platform::lastSocketError()));
    platform::closeSocket(socket);
    socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
    return dataSeen;
  }
  if (greeting)
    platform::sendDatagram(socket, greeting->address, greeting->port, &greeting->byte, 1);
  // Only whether an accepted sender sends matters here; the content is not
  // looked at. Refused datagrams are taken and the wait goes on for the rest
  // of the 20 ms, a bounded number of times.
  const std::int64_t frequency = platform::counterFrequency();
  const std::int64_t end = platform::counterNow() + frequency * kProbeWaitUs / 1000000;
  bool interfacesTaken = false;
  for (int taken = 0; taken < kMaxRejectsPerReceive; ++taken) {
    long waitUs = kProbeWaitUs;
    if (taken > 0) {
      const std::int64_t left = end - platform::counterNow();
      waitUs = left > 0 ? static_cast<long>(left * 1000000 / frequency) : 0;
    }
    const int ready = platform::waitReadable(socket, 0, waitUs);
    if (ready < 0) break;  // dataSeen keeps its value
    if (ready == 0) {
      dataSeen = 0;
      break;
    }
    addressLength = 16;
    if (platform::receiveDatagram(socket, buffer, kProbeReceiveSize, &senderAddress, &senderPort) <
        0) {
      probeNotes.say(base::ConsoleLevel::Info, "Recv failed: %ld\n",
                     static_cast<long>(platform::lastSocketError()));
      dataSeen = 1;
      break;
    }
    if ((senderAddress >> 24) != 127 && !interfacesTaken) {
      takeInterfaces();  // allocates; detection only, and only for a remote sender
      interfacesTaken = true;
    }
    if (accepted()) {
      dataSeen = 1;
      break;
    }
    refuse(port);
    dataSeen = 0;
  }
  lastResult = platform::closeSocket(socket);
  if (lastResult != 0)
    probeNotes.say(base::ConsoleLevel::Info, "Closesocket failed with error: %d\n",
                   platform::lastSocketError());
  socket = platform::kInvalidSocket;
  platform::socketLibraryRelease();
  return dataSeen;
}

// The handle is forgotten once closed: the number may already belong to a
// new socket or file of another component, and a second close (a reset after
// a failed open) must not close that. Without a socket there is no library
// start to balance either, so nothing is released then.
int UdpReceiver::close() {
  if (socket != platform::kInvalidSocket) {
    lastResult = platform::closeSocket(socket);
    socket = platform::kInvalidSocket;
    platform::socketLibraryRelease();
  }
  log_.info("Port closed.");
  return 0;
}

int UdpReceiver::receive() {
  for (int rejects = 0; rejects < kMaxRejectsPerReceive; ++rejects) {
    addressLength = 16;
    const int n =
        platform::receiveDatagram(socket, buffer, kReceiveBufferSize, &senderAddress, &senderPort);
    if (n <= 0) return 0;
    if (accepted()) return n;
    refuse(port_);
  }
  return 0;
}

}  // namespace vr::sources
