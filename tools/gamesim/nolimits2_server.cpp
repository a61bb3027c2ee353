/*
 * Serves synthetic coaster motion over loopback TCP in big-endian framed messages. start() opens
 * the listener and hands it to a thread in run(), which accepts a client, cuts its byte stream
 * into requests and answers through telemetry() or message(). stop() clears running_, which both
 * loops in run() test, and joins the thread. run() closes the sockets, while start() and stop()
 * pair the socket library's start with its release.
 */
#include "tools/gamesim/nolimits2_server.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/socket.h"

namespace vr::gamesim {

namespace {

void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void putFloat(std::vector<std::uint8_t>& b, std::size_t at, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  put32(b, at, u);
}

// Nine header bytes, the payload, then 'L': size 76 gives 86 bytes with 'L' at 85. Payload offsets
// therefore start at 9, and payload bytes a caller leaves alone stay zero.
std::vector<std::uint8_t> message(std::uint16_t type, std::uint32_t id, std::uint16_t size) {
  std::vector<std::uint8_t> m(10u + size, 0);
  m[0] = 'N';
  put16(m, 1, type);
  put32(m, 3, id);
  put16(m, 7, size);
  m[9u + size] = 'L';
  return m;
}

// A slow roll and pitch about a coaster's track, g-forces of a gentle hill.
std::vector<std::uint8_t> telemetry(std::uint32_t id, std::uint32_t frame) {
  std::vector<std::uint8_t> m = message(6, id, 76);
  // Time follows the frame number, not a clock: frame 60 is t = 1, so the motion advances only as
  // telemetry requests arrive.
  const double t = frame / 60.0;
  const double roll = 0.3 * std::sin(t), pitch = 0.2 * std::sin(0.5 * t);
  // Quaternion of a roll about z then a pitch about x (only small angles).
  const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
  const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  put32(m, 9, 1);  // state: telemetry present
  put32(m, 13, frame);
  putFloat(m, 41, static_cast<float>(15 + 5 * std::sin(t)));
  // The pitch quaternion times the roll quaternion, stored x, y, z, w; the product of their x and
  // z parts gives y its minus sign.
  putFloat(m, 57, static_cast<float>(sp * cr));
  putFloat(m, 61, static_cast<float>(-sp * sr));
  putFloat(m, 65, static_cast<float>(cp * sr));
  putFloat(m, 69, static_cast<float>(cp * cr));
  putFloat(m, 73, 0.0f);
  putFloat(m, 77, static_cast<float>(1 + 0.5 * std::sin(t)));
  putFloat(m, 81, 0.0f);
  return m;
}

}  // namespace

bool NoLimits2Server::start(std::uint16_t port) {
  stop();
  platform::socketLibraryStart();
  const platform::SocketHandle listener = platform::tcpSocket();
  if (listener == platform::kInvalidSocket || !platform::listenLoopback(listener, port)) {
    if (listener != platform::kInvalidSocket) platform::closeSocket(listener);
    platform::socketLibraryRelease();
    return false;
  }
  // Set before the thread exists, or run() could see false and return at once.
  running_ = true;
  thread_ = std::thread([this, listener] { run(listener); });
  return true;
}

void NoLimits2Server::stop() {
  // Without a thread there is nothing to release: a failed start() has already released the
  // library itself.
  if (!thread_.joinable()) return;
  running_ = false;
  thread_.join();
  platform::socketLibraryRelease();
}

void NoLimits2Server::run(std::intptr_t listener) {
  std::uint32_t frame = 0;
  while (running_) {
    // Poll so that stop() is noticed within 100 ms.
    if (platform::waitReadable(listener, 0, 100000) != 1) continue;
    const platform::SocketHandle client = platform::acceptConnection(listener);
    if (client == platform::kInvalidSocket) continue;
    std::vector<std::uint8_t> pending;
    while (running_) {
      const int ready = platform::waitReadable(client, 0, 100000);
      if (ready == 0) continue;
      std::uint8_t buf[512];
      const int n = ready > 0 ? platform::receiveBytes(client, buf, sizeof buf) : -1;
      if (n <= 0) break;  // the engine closed the connection (a handshake does at once)
      // TCP may split or join requests: with 25 bytes pending, two are answered and 5 wait for the
      // next read.
      pending.insert(pending.end(), buf, buf + n);
      // Every request is 10 bytes: "N", type, id, size 0, "L".
      while (pending.size() >= 10) {
        const std::uint16_t type = static_cast<std::uint16_t>(pending[1] << 8 | pending[2]);
        const std::uint32_t id = static_cast<std::uint32_t>(pending[3]) << 24 |
                                 static_cast<std::uint32_t>(pending[4]) << 16 |
                                 static_cast<std::uint32_t>(pending[5]) << 8 | pending[6];
        pending.erase(pending.begin(), pending.begin() + 10);
        // The first telemetry reply carries frame 1, and the count runs on when another client
        // connects.
        const auto reply = type == 5 ? telemetry(id, ++frame) : message(1, id, 0);
        platform::sendBytes(client, reply.data(), static_cast<int>(reply.size()));
        ++replies_;
      }
    }
    platform::closeSocket(client);
  }
  platform::closeSocket(listener);
}

}  // namespace vr::gamesim
