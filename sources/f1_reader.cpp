/*
 * Applies every waiting datagram to one record, then adds gravity once, so the split works from
 * the latest angles.
 */
#include "sources/f1_reader.h"

#include "sources/gravity.h"

namespace vr::sources {

bool F1Reader::read(base::GameData& d) {
  data = &d;
  updateTimeFrame(stopwatch, d);
  auto datagram = nextDatagram();
  if (datagram.empty()) return false;
  do {
    applyF1(datagram, d);
    datagram = nextDatagram();
  } while (!datagram.empty());
  addGravity(d);
  return true;
}

}  // namespace vr::sources
