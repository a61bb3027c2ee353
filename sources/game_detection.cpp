// The 18 detection steps: how each game shows that it is running. One step
// per game, run by GameSourceSet::detectGame on the game-source thread.
#include <cstdio>
#include <cstring>

#include "platform/process_list.h"
#include "platform/shared_memory.h"
#include "sources/game_source_set.h"

namespace vr::sources {

namespace {

constexpr const char* kSimConnectClient = "Vellorapid";

bool running(const char* exe) { return platform::processRunning(exe); }

// "Opened and closed again at once": the block exists right now.
bool blockPresent(const char* name) {
  platform::SharedMemory probe;
  return probe.openExisting(name, false);
}

// Create-or-open and map a read-only view of `size` bytes; the block and
// view go when `block` does. On POSIX a block we created here is unlinked
// again at once, so a probe never leaves a name behind for a later pass.
bool blockMaps(platform::SharedMemory& block, const char* name, std::size_t size) {
  return block.createOrOpen(name, size) && block.mapView(size, false) != nullptr;
}

}  // namespace

bool GameSourceSet::probeStep(int id) {
  switch (id) {
    case kXPlane:
      return xplane.receiver.probe(kXPlanePort) != 0 && running("X-Plane.exe");
    case kDcs:
      return (running("DCS.exe") || running("DCS64.exe")) && dcs.receiver.probe(kDcsPort) != 0;
    case kMsfs2020: {
      if (msfs2020.open(kSimConnectClient) && running("FlightSimulator.exe")) return true;
      msfs2020.close();
      return false;
    }
    case kMsfs2024:
      // A connection opened here is kept when the process is missing, and
      // while it is held this step fails at once.
      if (msfs2024.hasConnection()) return false;
      return msfs2024.open(kSimConnectClient) && running("FlightSimulator2024.exe");
    case kAssettoCorsa: {
      platform::SharedMemory graphics;
      return acGraphicsLive(graphics);
    }
    case kAssettoCorsaEvo: {
      platform::SharedMemory physics;
      return blockMaps(physics, kAcPhysicsName, kAcPhysicsSize) && running("AssettoCorsaEVO.exe");
    }
    case kRaceRoom:
      if ((running("RRRE64.exe") || running("RRRE.exe")) && blockPresent(kR3eName)) {
        std::printf("Found RRRE.exe, mapping shared memory...\n");
        return true;
      }
      return false;
    case kDirtRally2:
      return dirtRally2.receiver.probe(kDirtRally2Port) != 0;
    case kCondor2:
      return condor.receiver.probe(kCondorPort) != 0;
    case kF1:
      return (running("F1_23.exe") || running("F1_23_64.exe") || running("F1_24.exe") ||
              running("F1_24_64.exe")) &&
             f1.receiver.probe(kF1Port) != 0;
    case kNoLimits2:
      noLimits2.connectedMarker = noLimits2.handshake("127.0.0.1") ? 1 : 0;
      return noLimits2.connectedMarker != 0;
    case kPCars2:
      return blockPresent(kPCars2Name);
    case kIRacing:
      if ((running("iRacingSim64DX11.exe") || running("Iracing.exe")) &&
          blockPresent(kIRacingMapName))
        return true;
      iracing.shutDown();
      return false;
    case kWrc:
      return wrc.receiver.probe(kWrcPort) != 0;
    case kBeamNg:
      return beamNg.receiver.probe(kBeamNgPort) != 0;
    case kLfs:
      return (running("LFS.exe") || running("LFS64.exe")) && lfs.receiver.probe(kLfsPort) != 0;
    case kRFactor2:
      if (running("rFactor2.exe") && blockPresent(kRFactor2Name)) return true;
      rfactor2.active = rfactor2.mapped = 0;
      return false;
    case kTruckSim: {
      platform::SharedMemory block;
      return blockMaps(block, kTruckName, kTruckSize) && running("eurotrucks2.exe");
    }
    default:
      return false;
  }
}

bool GameSourceSet::detectGame() {
  for (int step = 0; step < kGameCount; ++step) {
    const int id = kPreferenceOrder[step];
    if (probeStep(id)) {
      connected[id].store(1, std::memory_order_relaxed);
      return true;
    }
    connected[id].store(0, std::memory_order_relaxed);
    if (step + 1 < kGameCount) clock_->sleepFor(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace vr::sources
