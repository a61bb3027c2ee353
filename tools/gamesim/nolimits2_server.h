#pragma once
// A NoLimits 2 telemetry server on 127.0.0.1:15151, enough for the engine's
// handshake and its telemetry requests: every 10-byte request is answered,
// a telemetry request (type 5) with a 76-byte telemetry reply (type 6)
// whose frame number counts up, anything else with an OK message (type 1).
// Runs on a thread of its own; one client at a time.
#include <atomic>
#include <cstdint>
#include <thread>

namespace vr::gamesim {

class NoLimits2Server {
 public:
  NoLimits2Server() = default;
  ~NoLimits2Server() { stop(); }
  NoLimits2Server(const NoLimits2Server&) = delete;
  NoLimits2Server& operator=(const NoLimits2Server&) = delete;

  bool start(std::uint16_t port = 15151);
  void stop();
  std::uint32_t repliesSent() const { return replies_.load(); }

 private:
  void run(std::intptr_t listener);

  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<std::uint32_t> replies_{0};
};

}  // namespace vr::gamesim
