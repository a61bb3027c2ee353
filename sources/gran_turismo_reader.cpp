/*
 * Keeps a console's telemetry stream alive with heartbeats and turns its newest datagram into game
 * data. The console's address sits in one shared atomic; probing and opening give up while it is 0
 * and otherwise limit the receiver to it. Opening starts the two clocks by which reading times its
 * heartbeats.
 */
#include "sources/gran_turismo_reader.h"

#include "platform/clock.h"
#include "platform/socket.h"

namespace vr::sources {

std::atomic<std::uint32_t>& granTurismoAddress() {
  static std::atomic<std::uint32_t> address{0};
  return address;
}

bool setGranTurismoAddress(const char* ipv4) {
  std::uint32_t address = 0;
  if (!platform::parseIpv4(ipv4, address) || address == 0 || address == 0xFFFFFFFFu) return false;
  granTurismoAddress().store(address);
  return true;
}

bool GranTurismoReader::probe() {
  const std::uint32_t console = granTurismoAddress().load();
  if (console == 0) return false;
  receiver.onlyFrom = console;
  const UdpReceiver::Greeting hello{console, static_cast<std::uint16_t>(kGt7ConsolePort),
                                    kGt7Heartbeat};
  return receiver.probe(game().port, &hello) != 0;
}

bool GranTurismoReader::open() {
  const std::uint32_t console = granTurismoAddress().load();
  if (console == 0) return false;
  receiver.onlyFrom = console;
  if (!receiver.open(game().port)) return false;
  history_ = {};
  const std::int64_t now = platform::counterNow();
  lastArrival_ = now;
  heartbeat(now);
  return true;
}

void GranTurismoReader::heartbeat(std::int64_t now) {
  // Set even when the send fails, so the next try waits a full interval instead of coming on the
  // next tick.
  lastHeartbeat_ = now;
  if (receiver.sendByte(granTurismoAddress().load(), static_cast<std::uint16_t>(kGt7ConsolePort),
                        kGt7Heartbeat))
    ++heartbeatsSent;
}

bool GranTurismoReader::read(base::GameData& d) {
  data = &d;
  const std::int64_t now = platform::counterNow();
  const double f = static_cast<double>(platform::counterFrequency());
  bool arrived = false;
  const auto datagram = newestDatagram(&granTurismoDatagram, &arrived);
  if (arrived) lastArrival_ = now;
  const bool silent = static_cast<double>(now - lastArrival_) > kGt7SilentHeartbeatSeconds * f;
  const double every = silent ? kGt7SilentHeartbeatSeconds : kGt7HeartbeatSeconds;
  // Comes before the empty check, because a silent console needs the heartbeat most. With the last
  // arrival 150 ms ago and the last heartbeat 120 ms ago, 0.12 s passes the 0.1 s limit and one
  // goes out.
  if (static_cast<double>(now - lastHeartbeat_) >= every * f) heartbeat(now);
  if (datagram.empty() || !decryptGranTurismo(datagram, packet_)) return false;
  // Cut to this datagram's length, so bytes left by an earlier, longer packet stay out of the
  // decoding.
  const std::span<const std::uint8_t> packet(packet_, datagram.size());
  // A paused or loading packet is no update: the time frame then runs on
  // to the next packet applied.
  if (!decodeGranTurismo(packet, history_, d)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
