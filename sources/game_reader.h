#pragma once
// The one interface of every game reader, and what GameSourceSet relies on
// when it calls one. All members are called by the game-source thread only.
//
//   probe()  one detection step: true when the game shows that it runs.
//            Holds nothing afterwards, except where a reader says so
//            (MSFS 2024 keeps a SimConnect connection it opened).
//   open()   connectGame: takes hold of the game's port, block or
//            connection. True when held; on failure nothing is held
//            (iRacing alone keeps what it opened, and its next open adds
//            only what is missing).
//   read()   once per 2 ms tick while the game's flag is set: sets
//            `this->data = &data`, takes at most what the tick needs, never
//            blocks, never allocates, and returns true only when it took
//            new telemetry. It never reads past the bytes it was given.
//   close()  resetGame: releases whatever open() (or probe()) holds; safe to
//            call with nothing held, and more than once.
//   groundState  1 on the ground; selects the profile the cue tick uses.
//   newDetectionEpisode()  detection starts looking again (the loop's
//            start, a drop): a probe's failures may be said once more.
//            What a probe says goes through probeNotes, so a failure it
//            meets on every pass is said once per episode.
//
// A reader knows its game through its row of the game table (executable
// names, port, block names); GameSourceSet makes one reader per row.
#include <cstdint>

#include "base/console.h"
#include "base/game_data.h"
#include "base/stopwatch.h"
#include "sources/game_table.h"

namespace vr::sources {

class GameReader {
 public:
  explicit GameReader(const GameInfo& game) : game_(&game) {}
  virtual ~GameReader() = default;
  GameReader(const GameReader&) = delete;
  GameReader& operator=(const GameReader&) = delete;

  virtual bool probe() = 0;
  virtual bool open() = 0;
  virtual bool read(base::GameData& data) = 0;
  virtual void close() = 0;
  virtual void newDetectionEpisode() { probeNotes.reset(); }

  const GameInfo& game() const { return *game_; }

  base::Stopwatch stopwatch;       // interval between two accepted updates
  base::GameData* data = nullptr;  // set on every read call
  std::int32_t groundState = 0;    // 1 on the ground; selects the profile
  base::SaidOnce probeNotes;

 private:
  const GameInfo* game_;
};

// The factory a table row holds: a reader of type R for that row.
template <class R>
std::unique_ptr<GameReader> makeReader(const GameInfo& game) {
  return std::make_unique<R>(game);
}

// The time-frame update every reader runs when it accepts new data:
// lap, restart, and the interval in milliseconds into timeFrame.
inline void updateTimeFrame(base::Stopwatch& sw, base::GameData& data) {
  sw.lap();
  sw.restart();
  data.timeFrame = sw.intervalMs();
}

}  // namespace vr::sources
