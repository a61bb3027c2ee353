/*
 * Maps the game's block in open() and decodes it in read(), which reports new data only when
 * decodeLmu() accepts the player's record.
 */
#include "sources/lmu_reader.h"

#include <string>

namespace vr::sources {

bool LmuReader::probe() { return anyRunning(game().executables) && blockPresent(game().blocks[0]); }

bool LmuReader::open() {
  if (shm.mapped || !anyRunning(game().executables)) return false;
  if (!shm.map(game().blocks[0], kLmuSize)) return false;
  const std::optional<std::int32_t> version = lmuGameVersion(viewOf(shm.block));
  // loggedVersion outlives close(), so reconnecting to the same version logs nothing.
  if (version && *version != loggedVersion) {
    loggedVersion = *version;
    if (!log_) log_ = std::make_unique<base::ErrorLog>();
    log_->info("Le Mans Ultimate version " + std::to_string(*version));
  }
  return true;
}

bool LmuReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!shm.mapped) return false;
  // A repeated frame returns here, so updateTimeFrame() runs only with new data.
  if (!decodeLmu(viewOf(shm.block), d, lastTime)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
