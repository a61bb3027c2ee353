/*
 * Joins flag check, decoder and time-frame update into one read per call, which gives data only
 * after open has mapped the block.
 */
#include "sources/raceroom_reader.h"

#include "base/console.h"

namespace vr::sources {

bool RaceRoomReader::probe() {
  if (anyRunning(game().executables) && blockPresent(game().blocks[0])) {
    base::consoleSay(base::ConsoleLevel::Info, "%s", kR3eFound);
    return true;
  }
  return false;
}

bool RaceRoomReader::open() {
  if (shm.mapped) return false;
  if (!anyRunning(game().executables)) return false;
  return shm.open(game().blocks[0], kR3eSize, kR3eFound);
}

bool RaceRoomReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!shm.mapped) return false;
  const auto block = viewOf(shm.block);
  switch (raceRoomState(block)) {
    case R3eState::kShortBlock: return false;
    case R3eState::kPaused:
    // Clears the active marker, which the short-block case leaves as it is.
    case R3eState::kNotDriving: shm.active = 0; return false;
    case R3eState::kLive: break;
  }
  // Tested before decoding, so a block that is no longer published leaves the channels untouched.
  if (!shm.stillPublished(game().blocks[0])) return false;
  decodeRaceRoom(block, d);
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
