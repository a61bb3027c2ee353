#include "sources/udp_game_reader.h"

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

bool UdpGameReader::applyEveryDatagram(
    base::GameData& d, bool (*apply)(std::span<const std::uint8_t>, base::GameData&)) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  do {
    apply(datagram, d);
    datagram = nextDatagram();
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

}  // namespace vr::sources
