#include "sources/condor_reader.h"

namespace vr::sources {

bool CondorReader::read(base::GameData& gameData) {
  data = &gameData;
  const int n = receiver.receive();
  if (n <= 0) return false;
  const std::span<const std::uint8_t> datagram(receiver.buffer, static_cast<std::size_t>(n));
  if (!decodeCondor(datagram, stored, gameData)) return false;
  updateTimeFrame(stopwatch, gameData);
  return true;
}

}  // namespace vr::sources
