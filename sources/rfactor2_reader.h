#pragma once
// rFactor 2: the 1,888-byte block "Local\Vellorapid_rf2_data" that our
// companion plug-in fills inside the game. Called by the game-source thread
// only.
#include <cstdint>

#include "base/game_data.h"
#include "sources/game_reader.h"
#include "sources/rfactor2_decoder.h"
#include "sources/shared_block.h"

namespace vr::sources {

inline constexpr const char* kRFactor2Name = "Local\\Vellorapid_rf2_data";

class RFactor2Reader : public GameReader {
 public:
  explicit RFactor2Reader(const GameInfo& game = gameInfo(kRFactor2)) : GameReader(game) {}

  // The process runs and the block is present; otherwise the markers are
  // cleared.
  bool probe() override;
  // connectGame: with "rFactor2.exe" running and the block present, maps it
  // and checks the validity marker. Prints its progress to standard output.
  bool open() override;
  // resetGame: markers cleared, mapping closed.
  void close() override { shm.release(); }
  // Once per 2 ms tick while connected: new data when the plug-in's time
  // stamp has passed the last one seen (which survives a reset). The block
  // is read while the plug-in writes it, without a lock.
  bool read(base::GameData& data) override;

  MarkedBlock shm;
  double lastTimeStamp = 0;
};

}  // namespace vr::sources
