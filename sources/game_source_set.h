#pragma once
// Every supported game: detection, connection, the readers and the one
// telemetry record they fill. detectGame, connectGame, readGameData and
// resetGame are called by the game-source thread only (readGameData once per
// 2 ms tick); the exports read the connected flags from host threads
// without a lock, so a value may be one detection step out of date.
//
// The set holds one reader per row of the game table (game_table.h) and
// walks the rows in table order wherever "the connected game" is asked
// for; detectGame probes in the same order.
#include <atomic>
#include <cstdint>
#include <memory>

#include "base/game_data.h"
#include "base/stopwatch.h"
#include "sources/game_reader.h"
#include "sources/game_table.h"

namespace vr::sources {

class GameSourceSet {
 public:
  // Makes every game's reader (the only allocations of the set). The clock
  // paces the 10 ms pauses between detection steps; tests pass one whose
  // sleep returns at once.
  explicit GameSourceSet(const base::Clock& clock = base::systemClock());
  GameSourceSet(const GameSourceSet&) = delete;
  GameSourceSet& operator=(const GameSourceSet&) = delete;

  // One pass over the table: each game's probe, a 10 ms pause after every
  // step that fails but the last; stops at the first game found. Every step
  // run sets or clears its game's flag. The first pass after construction,
  // clearAllFlags, a connection or a reset starts a detection episode:
  // every reader hears newDetectionEpisode() first.
  bool detectGame();
  // Opens the connected game's reader; a reader opened ends the episode.
  bool connectGame();
  // The first connected game (table order) whose read takes new data.
  bool readGameData();
  // Closes the connected game's reader and clears its flag; false with none.
  bool resetGame();
  void clearAllFlags();

  int getGameID() const;
  // Writes the display name, NUL-terminated, into out (at least 21 bytes).
  void gameName(char* out) const;
  // groundState of the first connected game, or -1 with none connected.
  int requestedProfile() const;

  // The reader of a game id that has a row: the one place the set goes
  // from an id to a reader.
  GameReader& reader(int gameId) { return *readers_[gameId]; }
  const GameReader& reader(int gameId) const { return *readers_[gameId]; }
  // The same, as its own type, for tests and tools that look inside.
  template <class R>
  R& readerAs(int gameId) {
    return dynamic_cast<R&>(reader(gameId));
  }

  std::atomic<std::uint8_t> connected[kGameIdSlots] = {};
  base::GameData data;

 private:
  bool isSet(int gameId) const { return connected[gameId].load(std::memory_order_relaxed) != 0; }

  const base::Clock* clock_;
  bool episodeOpen_ = false;                           // game-source thread only
  std::unique_ptr<GameReader> readers_[kGameIdSlots];  // null for an id without a row
};

}  // namespace vr::sources
