#pragma once
// For reader tests: a UDP socket of our own on loopback that plays the
// game's side, sending datagrams to a reader's port.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"

namespace vr::sources::testing {

class LoopbackSender {
 public:
  LoopbackSender() {
    platform::socketLibraryStart();
    socket_ = platform::udpSocket();
    platform::bindLoopbackEphemeral(socket_);
  }
  ~LoopbackSender() {
    platform::closeSocket(socket_);
    platform::socketLibraryRelease();
  }
  LoopbackSender(const LoopbackSender&) = delete;
  LoopbackSender& operator=(const LoopbackSender&) = delete;

  void send(int port, const void* bytes, std::size_t n) {
    ASSERT_EQ(platform::sendDatagram(socket_, platform::kLoopbackAddress,
                                     static_cast<std::uint16_t>(port), bytes, static_cast<int>(n)),
              static_cast<int>(n));
  }
  void send(int port, const std::string& bytes) { send(port, bytes.data(), bytes.size()); }
  void send(int port, const std::vector<std::uint8_t>& bytes) {
    send(port, bytes.data(), bytes.size());
  }

 private:
  platform::SocketHandle socket_ = platform::kInvalidSocket;
};

// A reader opened by its own open() for the test, closed again after.
template <typename Reader>
struct Opened {
  explicit Opened(Reader& r) : reader(r) { ok = r.open(); }
  ~Opened() { reader.close(); }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  Reader& reader;
  bool ok = false;
};

// Loopback delivers at once, but give the system a moment before deciding
// a datagram is not waiting.
inline void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

}  // namespace vr::sources::testing
