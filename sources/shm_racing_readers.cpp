#include "sources/shm_racing_readers.h"

#include <cstdio>
#include <cstring>

#include "platform/process_list.h"

namespace vr::sources {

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

bool AssettoCorsaReader::read(engine::GameData& d) {
  data = &d;
  return false;
}

bool RaceRoomReader::openSharedMemory() {
  if (shm.mapped) return false;
  if (!platform::processRunning("RRRE64.exe") && !platform::processRunning("RRRE.exe"))
    return false;
  return shm.open(kR3eName, kR3eSize, true);
}

bool RaceRoomReader::read(engine::GameData& d) {
  data = &d;
  return false;
}

bool PCars2Reader::openSharedMemory() { return shm.open(kPCars2Name, kPCars2Size, false); }

bool PCars2Reader::read(engine::GameData& d) {
  data = &d;
  return false;
}

bool TruckSimReader::read(engine::GameData& d) {
  data = &d;
  return false;
}

}  // namespace vr::sources
