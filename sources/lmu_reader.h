#pragma once
// Le Mans Ultimate: the game's own block "LMU_Data" (decoded by
// lmu_decoder.h), read while "Le Mans Ultimate.exe" runs and the player has
// a vehicle. Called by the game-source thread only.
#include <cstdint>
#include <memory>

#include "base/error_log.h"
#include "base/game_data.h"
#include "sources/game_reader.h"
#include "sources/lmu_decoder.h"
#include "sources/shared_block.h"

namespace vr::sources {

inline constexpr const char* kLmuName = "LMU_Data";

class LmuReader : public GameReader {
 public:
  explicit LmuReader(const GameInfo& game = gameInfo(kLmu)) : GameReader(game) {}

  // The process runs and the block is present.
  bool probe() override;
  // connectGame: maps the block's first kLmuSize bytes (a smaller block is
  // refused) and logs the game version once per version seen.
  bool open() override;
  void close() override { shm.release(); }
  // Once per 2 ms tick: new data when the player has a vehicle and its
  // session time has moved. The block is read while the game writes it,
  // without a lock.
  bool read(base::GameData& data) override;

  MarkedBlock shm;
  double lastTime = 0;
  std::int32_t loggedVersion = 0;

 private:
  std::unique_ptr<base::ErrorLog> log_;  // made at the first connection
};

}  // namespace vr::sources
