/*
 * Decodes only the newest datagram that is long enough, and updates the time frame only after
 * decoding succeeded, so rejected input leaves it alone.
 */
#include "sources/condor_reader.h"

namespace vr::sources {

namespace {

bool longEnough(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= kCondorMinLength;
}

}  // namespace

bool CondorReader::read(base::GameData& gameData) {
  data = &gameData;
  const auto datagram = newestDatagram(&longEnough);
  if (datagram.empty()) return false;
  if (!decodeCondor(datagram, stored, gameData)) return false;
  updateTimeFrame(stopwatch, gameData);
  return true;
}

}  // namespace vr::sources
