#include "sources/rbr_reader.h"

#include "sources/decode_util.h"

namespace vr::sources {

bool RbrReader::read(base::GameData& d) {
  data = &d;
  // The newest datagram waiting: after a stall the rig takes the present,
  // never the backlog.
  const auto datagram = newestDatagram(isRbrDatagram);
  if (datagram.empty()) return false;
  // Refused: the step already taken (the plug-in repeats it while the game
  // is paused), or a field that is not a number (counted as malformed).
  if (!decodeRbr(datagram, d, lastSteps)) {
    if (loadU32(datagram, rbr::kTotalSteps) != lastSteps) ++malformedDatagrams;
    return false;
  }
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
