#include "sources/forza_reader.h"

namespace vr::sources {

bool ForzaReader::setPort(int port) {
  if (port < 1 || port > 65535) return false;
  port_.store(port);
  return true;
}

bool ForzaReader::read(base::GameData& d) {
  data = &d;
  bool applied = false;
  for (auto datagram = nextDatagram(); !datagram.empty(); datagram = nextDatagram()) {
    if (!forzaRaceOn(datagram)) continue;
    // One time-frame update per call that takes data: the interval between
    // updates, however many datagrams the call found.
    if (!applied) updateTimeFrame(stopwatch, d);
    applied = decodeForza(datagram, d) || applied;
  }
  return applied;
}

}  // namespace vr::sources
