#pragma once
// Project CARS 2 and Automobilista 2: the block "$pcars2$" at fixed offsets
// (decoded by pcars2_decoder.h). No lock or event guards the block: a
// read may mix two updates of the game.
#include <cstdint>

#include "base/game_data.h"
#include "sources/game_reader.h"
#include "sources/pcars2_decoder.h"
#include "sources/shared_block.h"

namespace vr::sources {

inline constexpr const char* kPCars2Name = "$pcars2$";

class PCars2Reader : public GameReader {
 public:
  explicit PCars2Reader(const GameInfo& game = gameInfo(kPCars2)) : GameReader(game) {}

  // The block is present.
  bool probe() override { return blockPresent(game().blocks[0]); }
  // Prints its progress to standard output.
  bool open() override { return shm.open(game().blocks[0], kPCars2Size); }
  void close() override { shm.release(); }
  // New data on every call while the game state is 2 (playing) and
  // "$pcars2$" still opens by name.
  bool read(base::GameData& data) override;

  MarkedBlock shm;
};

}  // namespace vr::sources
