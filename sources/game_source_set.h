#pragma once
// Every supported game: detection, connection, the readers and the one
// telemetry record they fill. detectGame, connectGame, readGameData and
// resetGame are called by the game-source thread only (readGameData once per
// 2 ms tick); the exports read the connected flags from host threads
// without a lock, so a value may be one detection step out of date.
#include <atomic>
#include <cstdint>

#include "base/game_data.h"
#include "base/stopwatch.h"
#include "sources/condor_reader.h"
#include "sources/dcs_reader.h"
#include "sources/iracing_reader.h"
#include "sources/nolimits2_reader.h"
#include "sources/rfactor2_reader.h"
#include "sources/shm_racing_readers.h"
#include "sources/simconnect_reader.h"
#include "sources/udp_racing_readers.h"
#include "sources/xplane_reader.h"

namespace vr::sources {

inline constexpr int kGameCount = 18;

// The number getGameID reports and the index of the connected flags.
enum GameId : int {
  kNoGame = -1,
  kXPlane = 0,
  kDcs = 1,
  kMsfs2020 = 2,
  kAssettoCorsa = 3,
  kRaceRoom = 4,
  kDirtRally2 = 5,
  kCondor2 = 6,
  kF1 = 7,
  kNoLimits2 = 8,
  kPCars2 = 9,
  kIRacing = 10,
  kWrc = 11,
  kBeamNg = 12,
  kLfs = 13,
  kRFactor2 = 14,
  kMsfs2024 = 15,
  kAssettoCorsaEvo = 16,
  kTruckSim = 17,
};

// Wherever "the connected game" is asked for, flags are looked at in this
// order (MSFS 2024 and Assetto Corsa EVO rank beside their older siblings,
// the truck simulator last). detectGame probes in the same order.
inline constexpr int kPreferenceOrder[kGameCount] = {0, 1, 2, 15, 3, 16, 4, 5, 6,
                                                     7, 8, 9, 10, 11, 12, 13, 14, 17};

inline constexpr int kGameNameCapacity = 21;  // "PCAR2/Automobilista2" and NUL
// Display name of a game, "No Game online" for any other number.
const char* displayName(int gameId);

class GameSourceSet {
 public:
  // The clock paces the 10 ms pauses between detection steps; tests pass
  // one whose sleep returns at once.
  explicit GameSourceSet(const base::Clock& clock = base::systemClock());
  GameSourceSet(const GameSourceSet&) = delete;
  GameSourceSet& operator=(const GameSourceSet&) = delete;

  bool detectGame();
  bool connectGame();
  bool readGameData();
  bool resetGame();
  void clearAllFlags();

  int getGameID() const;
  // Writes the display name, NUL-terminated, into out (at least 21 bytes).
  void gameName(char* out) const;
  // groundState of the first connected game, or -1 with none connected.
  int requestedProfile() const;

  std::atomic<std::uint8_t> connected[kGameCount] = {};

  XPlaneReader xplane;
  DcsReader dcs;
  SimConnectReader msfs2020;
  SimConnectReader msfs2024;
  AssettoCorsaReader assettoCorsa;
  AssettoCorsaReader assettoCorsaEvo;
  RaceRoomReader raceRoom;
  DirtRally2Reader dirtRally2;
  CondorReader condor;
  F1Reader f1;
  NoLimits2Reader noLimits2;
  PCars2Reader pcars2;
  IRacingReader iracing;
  WrcReader wrc;
  BeamNgReader beamNg;
  LfsReader lfs;
  RFactor2Reader rfactor2;
  TruckSimReader truckSim;

  base::GameData data;

 private:
  bool probeStep(int gameId);
  bool connectOne(int gameId);
  bool readOne(int gameId);
  void resetOne(int gameId);
  std::int32_t groundStateOf(int gameId) const;
  bool isSet(int gameId) const { return connected[gameId].load(std::memory_order_relaxed) != 0; }

  const base::Clock* clock_;
};

}  // namespace vr::sources
