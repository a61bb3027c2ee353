#include "sources/dirt_rally2_reader.h"

namespace vr::sources {

bool DirtRally2Reader::read(base::GameData& d) {
  data = &d;
  const auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  updateTimeFrame(stopwatch, d);
  decodeDirtRally2(datagram, d);
  return true;
}

}  // namespace vr::sources
