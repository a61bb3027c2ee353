/*
 * Drains the waiting datagrams into one record, so later ones overwrite earlier ones, then runs
 * the gravity split once.
 */
#include "sources/beamng_reader.h"

#include "sources/gravity.h"

namespace vr::sources {

bool BeamNgReader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  do {
    applyBeamNg(datagram, d);
    datagram = nextDatagram();
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

}  // namespace vr::sources
