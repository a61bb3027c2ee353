#include "sources/wrc_reader.h"

namespace vr::sources {

bool WrcReader::read(base::GameData& d) {
  data = &d;
  const auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  // A datagram too short for its fields is consumed and ignored; it is no
  // update, so the time frame stays as it was.
  if (datagram.size() < kWrcMinLength) return false;
  updateTimeFrame(stopwatch, d);
  return decodeWrc(datagram, d, previous);
}

}  // namespace vr::sources
