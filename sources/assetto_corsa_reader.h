#pragma once
// Assetto Corsa and Assetto Corsa EVO: the physics block "Local\acpmf_physics" at fixed
// offsets (decoded by assetto_corsa_decoder.h). Assetto Corsa is found by its
// graphics block "Local\acpmf_graphics" saying the player drives (status 2
// at offset 4); EVO by its process with the physics block mapping. No lock
// or event guards the blocks: a read may mix two updates of the game.
#include <cstdint>

#include "base/game_data.h"
#include "platform/shared_memory.h"
#include "sources/assetto_corsa_decoder.h"
#include "sources/game_reader.h"

namespace vr::sources {

inline constexpr const char* kAcPhysicsName = "Local\\acpmf_physics";
inline constexpr const char* kAcGraphicsName = "Local\\acpmf_graphics";
inline constexpr std::size_t kAcGraphicsSize = 1320;
inline constexpr std::size_t kAcStatusOffset = 4;
inline constexpr std::int32_t kAcStatusLive = 2;

// The 32-bit status at offset 4 of a graphics view, read without alignment
// assumptions. The view must be at least 8 bytes.
std::int32_t acStatus(const void* graphicsView);

// Creates or opens the graphics block, maps 1,320 bytes read-only and reads
// the status into `block`, which keeps the mapping and view. True when the
// status is 2 (driving). The caller releases `block`.
bool acGraphicsLive(platform::SharedMemory& block, const char* name = kAcGraphicsName);

class AssettoCorsaReader : public GameReader {
 public:
  explicit AssettoCorsaReader(const GameInfo& game = gameInfo(kAssettoCorsa)) : GameReader(game) {}

  // The graphics block says the player drives.
  bool probe() override;
  // The physics block carries the telemetry; the graphics block tells
  // whether the player is driving and is held for the same reason
  // detection looked at it. Both or neither are held afterwards.
  bool open() override;
  void close() override;
  // New data when the physics block's packet id has moved since the last
  // read (the id survives a reset, so a reconnection to an unchanged block
  // reports nothing new).
  bool read(base::GameData& data) override;

  platform::SharedMemory physics;
  platform::SharedMemory graphics;  // the Assetto Corsa reader only
  std::int32_t lastPacketId = 0;
};

// EVO publishes the physics block only; it is found by its process.
class AssettoCorsaEvoReader : public AssettoCorsaReader {
 public:
  explicit AssettoCorsaEvoReader(const GameInfo& game = gameInfo(kAssettoCorsaEvo))
      : AssettoCorsaReader(game) {}

  // The physics block maps, and then the process runs.
  bool probe() override;
  bool open() override;
};

}  // namespace vr::sources
