#include "sources/dirt_rally2_reader.h"

namespace vr::sources {

namespace {

bool anyLength(std::span<const std::uint8_t>) { return true; }

}  // namespace

bool DirtRally2Reader::read(base::GameData& d) {
  data = &d;
  // Neither output carries a signature: the newest datagram is taken.
  const auto datagram = newestDatagram(&anyLength);
  if (datagram.empty()) return false;
  updateTimeFrame(stopwatch, d);
  // The standard output has a length of its own; every other length,
  // the 96-byte datagram included, goes the way it always went.
  if (datagram.size() == kDirtRally2StandardLength)
    decodeDirtRally2Standard(datagram, d, previous);
  else
    decodeDirtRally2(datagram, d);
  return true;
}

}  // namespace vr::sources
