/*
 * Detects a game by process and port, then reads its datagrams in one of two ways. newestDatagram
 * drains the backlog and keeps the last good one, while applyEveryDatagram hands each accepted one
 * to the decoder in the order received. Both use the one receiver buffer, which the next receive
 * overwrites.
 */
#include "sources/udp_game_reader.h"

#include <cstring>

#include "sources/gravity.h"

namespace vr::sources {

bool UdpGameReader::probe() {
  const NameList& exes = game().executables;
  if (exes.begin() != exes.end() && !anyRunning(exes)) return false;
  return portProbe();
}

std::span<const std::uint8_t> UdpGameReader::nextDatagram() {
  const int n = receiver.receive();
  if (n <= 1) return {};
  return {receiver.buffer, static_cast<std::size_t>(n)};
}

std::span<const std::uint8_t> UdpGameReader::newestDatagram(DatagramCheck check, bool* arrived) {
  std::size_t length = 0;
  bool any = false;
  for (int taken = 0; taken < kMaxDatagramsPerRead; ++taken) {
    const int n = receiver.receive();
    if (n <= 0) break;
    if (n <= 1) {  // a lone byte is nobody's telemetry
      ++malformedDatagrams;
      continue;
    }
    any = true;
    const std::span<const std::uint8_t> datagram(receiver.buffer, static_cast<std::size_t>(n));
    if (!check(datagram)) {
      ++malformedDatagrams;
      continue;
    }
    // A non-zero length means newest_ already holds a good datagram about to be replaced: three
    // good ones in a row count two skipped.
    if (length > 0) ++skippedDatagrams;
    // Copied out because the next receive(), even of a refused datagram, reuses receiver.buffer.
    std::memcpy(newest_, datagram.data(), datagram.size());
    length = datagram.size();
  }
  if (arrived) *arrived = any;
  return {newest_, length};
}

bool UdpGameReader::applyEveryDatagram(base::GameData& d,
                                       bool (*apply)(std::span<const std::uint8_t>,
                                                     base::GameData&),
                                       DatagramCheck check) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  do {
    if (check && !check(datagram))
      ++malformedDatagrams;
    else
      apply(datagram, d);
    // A lone byte also comes back empty and ends the loop, leaving anything behind it for the next
    // call.
    datagram = nextDatagram();
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

}  // namespace vr::sources
