#pragma once
// Stand-ins for running games, for the detection and connection tests: a
// process of a given executable name, a UDP sender on loopback, a named
// block with chosen bytes, a NoLimits 2 telemetry server, and a clock whose
// sleeps return at once but are counted.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/stopwatch.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"
#include "platform/socket.h"
#include "platform/testing/named_process.h"

namespace vr::sources::testing {

// Counts the detection pauses instead of sleeping them.
struct CountingClock {
  static inline std::atomic<int> sleeps{0};
  static inline std::atomic<std::int64_t> sleptNs{0};
  static std::int64_t now() { return platform::counterNow(); }
  static std::int64_t frequency() { return platform::counterFrequency(); }
  static void sleepFor(std::chrono::nanoseconds d) {
    ++sleeps;
    sleptNs += d.count();
  }
  static const base::Clock& clock() {
    static const base::Clock c{&now, &frequency, &sleepFor};
    return c;
  }
  static void reset() {
    sleeps = 0;
    sleptNs = 0;
  }
};

// A process whose executable file is called `exeName`: the idle helper
// under that name, listed by the time the constructor returns.
class GameProcess : public platform::testing::NamedProcess {
 public:
  GameProcess(const std::string& exeName, const std::string& idleExe)
      : NamedProcess(idleExe, exeName) {
    if (start()) waitListed(true);
  }
};

// Sends one datagram every 2 ms to 127.0.0.1:port from its own thread, as a
// game does while it runs.
class UdpSender {
 public:
  explicit UdpSender(std::uint16_t port, std::vector<std::uint8_t> payload = {1, 2, 3, 4})
      : port_(port), payload_(std::move(payload)) {
    platform::socketLibraryStart();
    socket_ = platform::udpSocket();
    platform::bindLoopbackEphemeral(socket_);
    thread_ = std::thread([this] {
      while (running_) {
        sendOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~UdpSender() {
    running_ = false;
    thread_.join();
    platform::closeSocket(socket_);
    platform::socketLibraryRelease();
  }
  void sendOnce() {
    platform::sendDatagram(socket_, platform::kLoopbackAddress, port_, payload_.data(),
                           static_cast<int>(payload_.size()));
  }

 private:
  std::uint16_t port_;
  std::vector<std::uint8_t> payload_;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  std::atomic<bool> running_{true};
  std::thread thread_;
};

// One datagram from a loopback socket of its own.
inline void sendDatagramTo(std::uint16_t port, const void* data, int len) {
  platform::socketLibraryStart();
  platform::SocketHandle s = platform::udpSocket();
  platform::bindLoopbackEphemeral(s);
  platform::sendDatagram(s, platform::kLoopbackAddress, port, data, len);
  platform::closeSocket(s);
  platform::socketLibraryRelease();
}

// A named block as a game publishes it, with a writable view.
class GameBlock {
 public:
  GameBlock(const std::string& name, std::size_t size) {
    ok_ = mem_.createOrOpen(name, size) && mem_.mapView(size, true) != nullptr;
  }
  bool ok() const { return ok_; }
  template <class T>
  void put(std::size_t offset, T value) {
    std::memcpy(static_cast<std::uint8_t*>(mem_.view()) + offset, &value, sizeof value);
  }

 private:
  platform::SharedMemory mem_;
  bool ok_ = false;
};

// A NoLimits 2 telemetry server on 127.0.0.1:15151 that answers every
// request with `answer` bytes (none: it accepts but stays silent) and keeps
// what it received.
class Nl2Server {
 public:
  explicit Nl2Server(std::vector<std::uint8_t> answer) : answer_(std::move(answer)) {
    platform::socketLibraryStart();
    listener_ = platform::tcpSocket();
    listening_ = platform::listenLoopback(listener_, 15151);
    thread_ = std::thread([this] { serve(); });
  }
  ~Nl2Server() {
    running_ = false;
    thread_.join();
    platform::closeSocket(listener_);
    platform::socketLibraryRelease();
  }
  bool listening() const { return listening_; }
  int connections() const { return connections_; }
  int requests() const { return requests_; }
  // The last 10-byte request seen.
  std::vector<std::uint8_t> lastRequest() const {
    std::lock_guard<std::mutex> g(mutex_);
    return last_;
  }

 private:
  void serve() {
    if (!listening_) return;
    while (running_) {
      if (platform::waitReadable(listener_, 0, 20000) <= 0) continue;
      platform::SocketHandle c = platform::acceptConnection(listener_);
      if (c == platform::kInvalidSocket) continue;
      ++connections_;
      while (running_) {
        int r = platform::waitReadable(c, 0, 20000);
        if (r < 0) break;
        if (r == 0) continue;
        std::uint8_t buf[64];
        int n = platform::receiveBytes(c, buf, sizeof buf);
        if (n <= 0) break;
        ++requests_;
        {
          std::lock_guard<std::mutex> g(mutex_);
          last_.assign(buf, buf + n);
        }
        if (!answer_.empty())
          platform::sendBytes(c, answer_.data(), static_cast<int>(answer_.size()));
      }
      platform::closeSocket(c);
    }
  }

  std::vector<std::uint8_t> answer_;
  platform::SocketHandle listener_ = platform::kInvalidSocket;
  bool listening_ = false;
  std::atomic<bool> running_{true};
  std::atomic<int> connections_{0};
  std::atomic<int> requests_{0};
  mutable std::mutex mutex_;
  std::vector<std::uint8_t> last_;
  std::thread thread_;
};

}  // namespace vr::sources::testing
