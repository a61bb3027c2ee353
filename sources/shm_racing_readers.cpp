#include "sources/shm_racing_readers.h"

#include <cstdio>
#include <cstring>
#include <span>

#include "platform/process_list.h"

namespace vr::sources {

namespace {

// The reader's mapped view as bytes; empty while nothing is mapped.
std::span<const std::uint8_t> viewOf(const platform::SharedMemory& block) {
  if (!block.view()) return {};
  return {static_cast<const std::uint8_t*>(block.view()), block.viewSize()};
}

// Whether RaceRoom or Project CARS 2 still publishes its block: a fresh open
// by name, closed at once (our own view keeps the old content readable after
// the game has quit). POSIX drops the name when the game closes the block.
// Windows keeps a section and its name while any handle is open, ours
// included, so there this passes for as long as we hold the block.
bool stillPublished(const char* name) {
  platform::SharedMemory probe;
  return probe.openExisting(name, false);
}

}  // namespace

std::int32_t acStatus(const void* graphicsView) {
  std::int32_t status;
  std::memcpy(&status, static_cast<const std::uint8_t*>(graphicsView) + kAcStatusOffset,
              sizeof status);
  return status;
}

bool acGraphicsLive(platform::SharedMemory& block) {
  if (!block.createOrOpen(kAcGraphicsName, kAcGraphicsSize)) return false;
  const void* view = block.mapView(kAcGraphicsSize, false);
  return view && acStatus(view) == kAcStatusLive;
}

bool MarkedBlock::open(const char* name, std::size_t size, bool announceRaceRoom) {
  if (mapped) return false;
  {
    platform::SharedMemory probe;
    if (!probe.openExisting(name, false)) return false;
  }
  if (announceRaceRoom) std::printf("Found RRRE.exe, mapping shared memory...\n");
  if (!block.openExisting(name, false)) {
    std::printf("Failed to open mapping");
    failed = 1;
    return false;
  }
  if (!block.mapView(size, false)) {
    std::printf("Failed to map buffer");
    block.close();
    failed = 1;
    return false;
  }
  failed = 0;
  std::printf("Memory mapped successfully\n");
  active = 1;
  mapped = 1;
  return true;
}

void MarkedBlock::release() {
  mapped = 0;
  block.unmap();
  block.close();
  active = 0;
}

bool AssettoCorsaReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!decodeAssettoCorsa(viewOf(physics), d, lastPacketId)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

bool RaceRoomReader::openSharedMemory() {
  if (shm.mapped) return false;
  if (!platform::processRunning("RRRE64.exe") && !platform::processRunning("RRRE.exe"))
    return false;
  return shm.open(kR3eName, kR3eSize, true);
}

bool RaceRoomReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!shm.mapped) return false;
  const auto block = viewOf(shm.block);
  switch (raceRoomState(block)) {
    case R3eState::kShortBlock:
      return false;
    case R3eState::kPaused:
    case R3eState::kNotDriving:
      shm.active = 0;
      return false;
    case R3eState::kLive:
      break;
  }
  shm.active = 1;
  if (!stillPublished(kR3eName)) {
    shm.active = 0;
    return false;
  }
  decodeRaceRoom(block, d);
  updateTimeFrame(stopwatch, d);
  return true;
}

bool PCars2Reader::openSharedMemory() { return shm.open(kPCars2Name, kPCars2Size, false); }

bool PCars2Reader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!shm.mapped) return false;
  const auto block = viewOf(shm.block);
  if (block.size() < kPCars2Size) return false;
  if (!pcars2Playing(block)) {
    shm.active = 0;
    return false;
  }
  shm.active = 1;
  if (!stillPublished(kPCars2Name)) {
    shm.active = 0;
    return false;
  }
  decodePCars2(block, d);
  updateTimeFrame(stopwatch, d);
  return true;
}

bool TruckSimReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!decodeTruckSim(viewOf(block), d)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
