/*
 * Finds the game through its shared blocks or process, holds the blocks while connected, and
 * decodes the physics block into GameData. The EVO reader replaces only probe and open, and shares
 * read and close.
 */
#include "sources/assetto_corsa_reader.h"

#include <cstring>

#include "sources/shared_block.h"

namespace vr::sources {

std::int32_t acStatus(const void* graphicsView) {
  std::int32_t status;
  std::memcpy(&status, static_cast<const std::uint8_t*>(graphicsView) + kAcStatusOffset,
              sizeof status);
  return status;
}

bool acGraphicsLive(platform::SharedMemory& block, const char* name) {
  // This creates the block when the game hasn't. A new mapping is zero-filled, so its status is 0
  // and doesn't count as live.
  if (!block.createOrOpen(name, kAcGraphicsSize)) return false;
  const void* view = block.mapView(kAcGraphicsSize, false);
  return view && acStatus(view) == kAcStatusLive;
}

// The table row names the physics block first, the graphics block second.
bool AssettoCorsaReader::probe() {
  platform::SharedMemory probeGraphics;
  return acGraphicsLive(probeGraphics, game().blocks[1]);
}

bool AssettoCorsaReader::open() {
  const bool held = holdBlock(physics, game().blocks[0], kAcPhysicsSize);
  if (held && acGraphicsLive(graphics, game().blocks[1])) return true;
  // Either step may have failed, so both blocks are released.
  close();
  return false;
}

void AssettoCorsaReader::close() {
  graphics.close();
  physics.close();
}

bool AssettoCorsaReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!decodeAssettoCorsa(viewOf(physics), d, lastPacketId)) return false;
  // Reached only for a new packet, so repeated ticks on an unchanged block don't update the time
  // frame.
  updateTimeFrame(stopwatch, d);
  return true;
}

bool AssettoCorsaEvoReader::probe() {
  platform::SharedMemory probePhysics;
  return holdBlock(probePhysics, game().blocks[0], kAcPhysicsSize) &&
         anyRunning(game().executables);
}

bool AssettoCorsaEvoReader::open() { return holdBlock(physics, game().blocks[0], kAcPhysicsSize); }

}  // namespace vr::sources
