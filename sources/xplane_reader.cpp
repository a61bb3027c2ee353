/*
 * Fetches the newest acceptable datagram and decodes it, updating the time frame only when there
 * is one.
 */
#include "sources/xplane_reader.h"

namespace vr::sources {

bool XPlaneReader::read(base::GameData& gameData) {
  data = &gameData;
  const auto datagram = newestDatagram(&isXPlaneData);
  if (datagram.empty()) return false;
  updateTimeFrame(stopwatch, gameData);
  return decodeXPlane(datagram, gameData, groundState);
}

}  // namespace vr::sources
