// Detection, connection, read dispatch and release over the game table,
// and the connected-game queries of the exports.
#include "sources/game_source_set.h"

#include <chrono>
#include <cstring>

namespace vr::sources {

// Readers are stored by game id, not by row number. Slots of ids without a row stay empty, hence
// the null check in detectGame.
GameSourceSet::GameSourceSet(const base::Clock& clock) : clock_(&clock) {
  const GameInfo* rows = gameTable();
  for (int i = 0; i < kGameCount; ++i) readers_[rows[i].id] = rows[i].makeReader(rows[i]);
}

bool GameSourceSet::detectGame() {
  const GameInfo* rows = gameTable();
  // Runs on the first pass of an episode; later passes leave the readers' notes alone.
  if (!episodeOpen_) {
    for (auto& r : readers_)
      if (r) r->newDetectionEpisode();
    episodeOpen_ = true;
  }
  for (int step = 0; step < kGameCount; ++step) {
    const int id = rows[step].id;
    if (reader(id).probe()) {
      connected[id].store(1, std::memory_order_relaxed);
      return true;
    }
    // Clears just this step's flag. After a hit, later rows keep their old flags.
    connected[id].store(0, std::memory_order_relaxed);
    if (step + 1 < kGameCount) clock_->sleepFor(std::chrono::milliseconds(10));
  }
  return false;
}

void GameSourceSet::clearAllFlags() {
  episodeOpen_ = false;
  for (auto& f : connected) f.store(0, std::memory_order_relaxed);
}

int GameSourceSet::getGameID() const {
  const GameInfo* rows = gameTable();
  for (int i = 0; i < kGameCount; ++i)
    if (isSet(rows[i].id)) return rows[i].id;
  return kNoGame;
}

// Copies the terminator too, so `out` needs room for kGameNameCapacity bytes.
void GameSourceSet::gameName(char* out) const {
  const char* name = displayName(getGameID());
  std::memcpy(out, name, std::strlen(name) + 1);
}

int GameSourceSet::requestedProfile() const {
  const int id = getGameID();
  return id == kNoGame ? -1 : reader(id).groundState;
}

bool GameSourceSet::connectGame() {
  const int id = getGameID();
  // A failed open leaves both flag and episode as they were.
  if (id == kNoGame || !reader(id).open()) return false;
  episodeOpen_ = false;
  return true;
}

bool GameSourceSet::readGameData() {
  const GameInfo* rows = gameTable();
  for (int i = 0; i < kGameCount; ++i) {
    const int id = rows[i].id;
    // A set game without new data does not stop the walk; the next set game is asked.
    if (isSet(id) && reader(id).read(data)) return true;
  }
  return false;
}

bool GameSourceSet::resetGame() {
  const int id = getGameID();
  if (id == kNoGame) return false;
  episodeOpen_ = false;
  // Releases the first set game; another set flag needs another call.
  reader(id).close();
  connected[id].store(0, std::memory_order_relaxed);
  return true;
}

}  // namespace vr::sources
