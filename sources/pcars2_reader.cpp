/*
 * Decodes the mapped block only while it is fully sized, playing and still published, then updates
 * the time frame.
 */
#include "sources/pcars2_reader.h"

namespace vr::sources {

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
  if (!shm.stillPublished(game().blocks[0])) return false;
  // The result can be ignored: the size check above already excludes the decoder's one failure.
  decodePCars2(block, d);
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
