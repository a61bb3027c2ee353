#include "sources/dcs_reader.h"

namespace vr::sources {

namespace {

bool anyText(std::span<const std::uint8_t>) { return true; }

}  // namespace

bool DcsReader::read(base::GameData& gameData) {
  data = &gameData;
  // DCS's line has no signature: the newest datagram is the one taken.
  const auto datagram = newestDatagram(&anyText);
  if (datagram.empty()) return false;
  // Decoding first, then the time frame: only an accepted datagram counts
  // as an update, and the two steps touch different fields.
  const DcsResult r = decodeDcs(datagram, gameData);
  if (r == DcsResult::tooLong) ++droppedTooLong;
  if (r != DcsResult::accepted) return false;
  updateTimeFrame(stopwatch, gameData);
  return true;
}

}  // namespace vr::sources
