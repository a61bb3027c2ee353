#pragma once
// The racing games that publish telemetry in named shared memory at fixed
// offsets: Assetto Corsa (and EVO), RaceRoom, Project CARS 2 / Automobilista 2
// and the truck simulator. This unit holds their transports: the mappings
// GameSourceSet opens in connectGame and releases in resetGame. read() is
// called by the game-source thread once per 2 ms tick while the game is
// connected; it hands the mapped view to the pure decoders of
// shm_racing_decoders.h and runs the time-frame update when they take new
// data. No lock or event guards the blocks: a read may mix two updates of
// the game.
#include <cstdint>

#include "base/game_data.h"
#include "platform/shared_memory.h"
#include "sources/reader.h"
#include "sources/shm_racing_decoders.h"

namespace vr::sources {

inline constexpr const char* kAcPhysicsName = "Local\\acpmf_physics";
inline constexpr const char* kAcGraphicsName = "Local\\acpmf_graphics";
inline constexpr std::size_t kAcGraphicsSize = 1320;
inline constexpr std::size_t kAcStatusOffset = 4;
inline constexpr std::int32_t kAcStatusLive = 2;

inline constexpr const char* kR3eName = "$R3E";
inline constexpr const char* kPCars2Name = "$pcars2$";
inline constexpr const char* kTruckName = "SCSTelemetryExample";

// The 32-bit status at offset 4 of a graphics view, read without alignment
// assumptions. The view must be at least 8 bytes.
std::int32_t acStatus(const void* graphicsView);

// Creates or opens the graphics block, maps 1,320 bytes read-only and reads
// the status into `block`, which keeps the mapping and view. True when the
// status is 2 (driving). The caller releases `block`.
bool acGraphicsLive(platform::SharedMemory& block);

class AssettoCorsaReader : public ReaderCommon {
 public:
  // New data when the physics block's packet id has moved since the last
  // read (the id survives a reset, so a reconnection to an unchanged block
  // reports nothing new).
  bool read(base::GameData& data);

  platform::SharedMemory physics;
  platform::SharedMemory graphics;  // the Assetto Corsa instance only
  std::int32_t lastPacketId = 0;
};

// RaceRoom and Project CARS 2 share the way their block is opened and
// released; only the name, size and (for RaceRoom) the process differ.
struct MarkedBlock {
  platform::SharedMemory block;
  std::int32_t active = 0;
  std::int32_t mapped = 0;
  std::int32_t failed = 0;

  // The shared-memory open of connectGame: prints its progress to standard
  // output. False without output when already mapped or the block is absent.
  bool open(const char* name, std::size_t size, bool announceRaceRoom);
  // Clear mapped, unmap, close, clear active.
  void release();
};

class RaceRoomReader : public ReaderCommon {
 public:
  // Only while "RRRE64.exe" or "RRRE.exe" runs.
  bool openSharedMemory();
  // New data on every call while the game drives (not paused, not in the
  // menus or a replay) and "$R3E" still opens by name; the active marker
  // follows that.
  bool read(base::GameData& data);

  MarkedBlock shm;
};

class PCars2Reader : public ReaderCommon {
 public:
  bool openSharedMemory();
  // New data on every call while the game state is 2 (playing) and
  // "$pcars2$" still opens by name.
  bool read(base::GameData& data);

  MarkedBlock shm;
};

class TruckSimReader : public ReaderCommon {
 public:
  // New data on every call while the plug-in's running byte is set.
  bool read(base::GameData& data);

  platform::SharedMemory block;
};

}  // namespace vr::sources
