#include "sources/xplane_reader.h"

namespace vr::sources {

bool XPlaneReader::read(base::GameData& gameData) {
  data = &gameData;
  const int n = receiver.receive();
  if (n <= 0) return false;
  const std::span<const std::uint8_t> datagram(receiver.buffer, static_cast<std::size_t>(n));
  if (datagram.size() < kXPlaneMinLength) return false;
  updateTimeFrame(stopwatch, gameData);
  return decodeXPlane(datagram, gameData, groundState);
}

}  // namespace vr::sources
