#pragma once
// The truck simulator: its telemetry plug-in's block "SCSTelemetryExample"
// at fixed offsets (decoded by truck_sim_decoder.h).
#include "base/game_data.h"
#include "platform/shared_memory.h"
#include "sources/game_reader.h"
#include "sources/truck_sim_decoder.h"

namespace vr::sources {

inline constexpr const char* kTruckName = "SCSTelemetryExample";

class TruckSimReader : public GameReader {
 public:
  explicit TruckSimReader(const GameInfo& game = gameInfo(kTruckSim)) : GameReader(game) {}

  // The block maps, and then the process runs.
  bool probe() override;
  bool open() override;
  void close() override { block.close(); }
  // New data on every call while the plug-in's running byte is set.
  bool read(base::GameData& data) override;

  platform::SharedMemory block;
};

}  // namespace vr::sources
