#include "sources/dcs_reader.h"

namespace vr::sources {

bool DcsReader::read(base::GameData& gameData) {
  data = &gameData;
  const int n = receiver.receive();
  if (n <= 1) return false;
  const std::span<const std::uint8_t> datagram(receiver.buffer, static_cast<std::size_t>(n));
  // Decoding first, then the time frame: only an accepted datagram counts
  // as an update, and the two steps touch different fields.
  const DcsResult r = decodeDcs(datagram, gameData);
  if (r == DcsResult::tooLong) ++droppedTooLong;
  if (r != DcsResult::accepted) return false;
  updateTimeFrame(stopwatch, gameData);
  return true;
}

}  // namespace vr::sources
