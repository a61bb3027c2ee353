#include "sources/il2_reader.h"

namespace vr::sources {

bool Il2Reader::read(base::GameData& d) {
  data = &d;
  // The newest packet waiting: after a stall the rig takes the present,
  // never the backlog.
  const auto packet = newestDatagram(isIl2Packet);
  if (packet.empty()) return false;
  // A packet with a field that is not a number is the game's, but broken.
  if (!decodeIl2(packet, d)) {
    ++malformedDatagrams;
    return false;
  }
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
