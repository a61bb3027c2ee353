#pragma once
// RaceRoom: the block "$R3E" at fixed offsets (decoded by
// raceroom_decoder.h), published while "RRRE64.exe" or "RRRE.exe" runs.
// No lock or event guards the block: a read may mix two updates of the
// game.
#include <cstdint>

#include "base/game_data.h"
#include "sources/game_reader.h"
#include "sources/raceroom_decoder.h"
#include "sources/shared_block.h"

namespace vr::sources {

inline constexpr const char* kR3eName = "$R3E";
inline constexpr const char* kR3eFound = "Found RRRE.exe, mapping shared memory...\n";

class RaceRoomReader : public GameReader {
 public:
  explicit RaceRoomReader(const GameInfo& game = gameInfo(kRaceRoom)) : GameReader(game) {}

  // The process runs and the block is present; says so on standard output.
  bool probe() override;
  // Only while the process runs; prints its progress to standard output.
  bool open() override;
  void close() override { shm.release(); }
  // New data on every call while the game drives (not paused, not in the
  // menus or a replay) and "$R3E" still opens by name; the active marker
  // follows that.
  bool read(base::GameData& data) override;

  MarkedBlock shm;
};

}  // namespace vr::sources
