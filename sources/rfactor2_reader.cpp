/*
 * Connects to the plug-in's block by process, name and validity marker, then hands the mapped view
 * to the decoder on each read.
 */
#include "sources/rfactor2_reader.h"

#include <span>

namespace vr::sources {

namespace {

bool markedValid(std::span<const std::uint8_t> view) {
  return rfactor2Marker(view) != kRFactor2Invalid;
}

}  // namespace

bool RFactor2Reader::probe() {
  if (anyRunning(game().executables) && blockPresent(game().blocks[0])) return true;
  shm.active = shm.mapped = 0;
  return false;
}

bool RFactor2Reader::open() {
  const bool present =
      !shm.mapped && anyRunning(game().executables) && blockPresent(game().blocks[0]);
  if (!present) {
    shm.active = shm.mapped = 0;
    return false;
  }
  return shm.map(game().blocks[0], kRFactor2Size, &markedValid);
}

bool RFactor2Reader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!shm.mapped || !shm.block.view()) return false;
  // Without a newer stamp this returns before the stopwatch is lapped, so timeFrame spans the
  // whole gap between two accepted blocks.
  if (!decodeRFactor2(viewOf(shm.block), d, lastTimeStamp)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
