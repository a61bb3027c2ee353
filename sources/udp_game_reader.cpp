#include "sources/udp_game_reader.h"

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

}  // namespace vr::sources
