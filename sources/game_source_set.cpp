// Connection, read dispatch and release of the game found by detection, and
// the connected-game queries of the exports.
#include "sources/game_source_set.h"

#include <cstring>

namespace vr::sources {

namespace {

constexpr const char* kDisplayNames[kGameCount] = {
    "Xplane",         "DCS",        "MSFS2020",   "AssettoCorsa/Comp.",
    "RaceRoom",       "DirtRally2", "Condor2",    "F1-2023-24",
    "NoLimits2",      "PCAR2/Automobilista2",     "iRacing",
    "WRC23",          "BeamNG",     "LFS",        "rFactor2",
    "MSFS2024",       "AssettoCorsaEvo",          "ETSM2/AMT",
};
constexpr const char* kNoGameName = "No Game online";

// Creates or opens a block, maps `size` bytes read-only and keeps both;
// releases both when the view does not map.
bool holdBlock(platform::SharedMemory& block, const char* name, std::size_t size) {
  if (block.createOrOpen(name, size) && block.mapView(size, false)) return true;
  block.unmap();
  block.close();
  return false;
}

}  // namespace

const char* displayName(int gameId) {
  return gameId >= 0 && gameId < kGameCount ? kDisplayNames[gameId] : kNoGameName;
}

GameSourceSet::GameSourceSet(const base::Clock& clock) : clock_(&clock) {}

void GameSourceSet::clearAllFlags() {
  for (auto& f : connected) f.store(0, std::memory_order_relaxed);
}

int GameSourceSet::getGameID() const {
  for (int id : kPreferenceOrder)
    if (isSet(id)) return id;
  return kNoGame;
}

void GameSourceSet::gameName(char* out) const {
  const char* name = displayName(getGameID());
  std::memcpy(out, name, std::strlen(name) + 1);
}

std::int32_t GameSourceSet::groundStateOf(int id) const {
  switch (id) {
    case kXPlane: return xplane.groundState;
    case kDcs: return dcs.groundState;
    case kMsfs2020: return msfs2020.groundState;
    case kMsfs2024: return msfs2024.groundState;
    case kAssettoCorsa: return assettoCorsa.groundState;
    case kAssettoCorsaEvo: return assettoCorsaEvo.groundState;
    case kRaceRoom: return raceRoom.groundState;
    case kDirtRally2: return dirtRally2.groundState;
    case kCondor2: return condor.groundState;
    case kF1: return f1.groundState;
    case kNoLimits2: return noLimits2.groundState;
    case kPCars2: return pcars2.groundState;
    case kIRacing: return iracing.groundState;
    case kWrc: return wrc.groundState;
    case kBeamNg: return beamNg.groundState;
    case kLfs: return lfs.groundState;
    case kRFactor2: return rfactor2.groundState;
    case kTruckSim: return truckSim.groundState;
    default: return -1;
  }
}

int GameSourceSet::requestedProfile() const {
  const int id = getGameID();
  return id == kNoGame ? -1 : groundStateOf(id);
}

bool GameSourceSet::connectGame() {
  const int id = getGameID();
  return id != kNoGame && connectOne(id);
}

bool GameSourceSet::connectOne(int id) {
  switch (id) {
    case kXPlane: return xplane.receiver.open(kXPlanePort);
    case kDcs: return dcs.receiver.open(kDcsPort);
    case kDirtRally2: return dirtRally2.receiver.open(kDirtRally2Port);
    case kCondor2: return condor.receiver.open(kCondorPort);
    case kF1: return f1.receiver.open(kF1Port);
    case kWrc: return wrc.receiver.open(kWrcPort);
    case kBeamNg: return beamNg.receiver.open(kBeamNgPort);
    case kLfs: return lfs.receiver.open(kLfsPort);
    case kMsfs2020: return msfs2020.setUp();
    case kMsfs2024: return msfs2024.setUp();
    case kAssettoCorsa: {
      // The physics block carries the telemetry; the graphics block tells
      // whether the player is driving (status 2) and is held for the same
      // reason detection looked at it.
      auto& r = assettoCorsa;
      const bool physics = holdBlock(r.physics, kAcPhysicsName, kAcPhysicsSize);
      if (physics && acGraphicsLive(r.graphics)) return true;
      r.graphics.unmap();
      r.graphics.close();
      r.physics.unmap();
      r.physics.close();
      return false;
    }
    case kAssettoCorsaEvo:
      return holdBlock(assettoCorsaEvo.physics, kAcPhysicsName, kAcPhysicsSize);
    case kRaceRoom: return raceRoom.openSharedMemory();
    case kPCars2: return pcars2.openSharedMemory();
    case kNoLimits2: return noLimits2.connect();
    case kIRacing: return iracing.connect();
    case kRFactor2: return rfactor2.openBlock();
    case kTruckSim: return holdBlock(truckSim.block, kTruckName, kTruckSize);
    default: return false;
  }
}

bool GameSourceSet::readGameData() {
  for (int id : kPreferenceOrder)
    if (isSet(id) && readOne(id)) return true;
  return false;
}

bool GameSourceSet::readOne(int id) {
  switch (id) {
    case kXPlane: return xplane.read(data);
    case kDcs: return dcs.read(data);
    case kMsfs2020: return msfs2020.read(data);
    case kMsfs2024: return msfs2024.read(data);
    case kAssettoCorsa: return assettoCorsa.read(data);
    case kAssettoCorsaEvo: return assettoCorsaEvo.read(data);
    case kRaceRoom: return raceRoom.read(data);
    case kDirtRally2: return dirtRally2.read(data);
    case kCondor2: return condor.read(data);
    case kF1: return f1.read(data);
    case kNoLimits2: return noLimits2.read(data);
    case kPCars2: return pcars2.read(data);
    case kIRacing: return iracing.read(data);
    case kWrc: return wrc.read(data);
    case kBeamNg: return beamNg.read(data);
    case kLfs: return lfs.read(data);
    case kRFactor2: return rfactor2.read(data);
    case kTruckSim: return truckSim.read(data);
    default: return false;
  }
}

bool GameSourceSet::resetGame() {
  const int id = getGameID();
  if (id == kNoGame) return false;
  resetOne(id);
  connected[id].store(0, std::memory_order_relaxed);
  return true;
}

void GameSourceSet::resetOne(int id) {
  switch (id) {
    case kXPlane: xplane.receiver.close(); break;
    case kDcs: dcs.receiver.close(); break;
    case kDirtRally2: dirtRally2.receiver.close(); break;
    case kCondor2: condor.receiver.close(); break;
    case kF1: f1.receiver.close(); break;
    case kWrc: wrc.receiver.close(); break;
    case kBeamNg: beamNg.receiver.close(); break;
    case kLfs: lfs.receiver.close(); break;
    case kMsfs2020: msfs2020.close(); break;
    case kMsfs2024: msfs2024.close(); break;
    case kAssettoCorsa:
      assettoCorsa.graphics.unmap();
      assettoCorsa.graphics.close();
      assettoCorsa.physics.unmap();
      assettoCorsa.physics.close();
      break;
    case kAssettoCorsaEvo:
      assettoCorsaEvo.physics.unmap();
      assettoCorsaEvo.physics.close();
      break;
    case kRaceRoom: raceRoom.shm.release(); break;
    case kPCars2: pcars2.shm.release(); break;
    case kNoLimits2: noLimits2.reset(); break;
    case kIRacing: iracing.shutDown(); break;
    case kRFactor2: rfactor2.reset(); break;
    case kTruckSim:
      truckSim.block.unmap();
      truckSim.block.close();
      break;
    default: break;
  }
}

}  // namespace vr::sources
