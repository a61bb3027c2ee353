#include "sources/wrc_reader.h"

namespace vr::sources {

namespace {

bool longEnough(std::span<const std::uint8_t> datagram) { return datagram.size() >= kWrcMinLength; }

}  // namespace

bool WrcReader::read(base::GameData& d) {
  data = &d;
  // A datagram too short for its fields is dropped (counted as malformed);
  // it is no update, so the time frame stays as it was.
  const auto datagram = newestDatagram(&longEnough);
  if (datagram.empty()) return false;
  updateTimeFrame(stopwatch, d);
  return decodeWrc(datagram, d, previous);
}

}  // namespace vr::sources
