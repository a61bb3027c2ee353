/*
 * Maps the plug-in's block, then decodes it in place on each read, adding the time frame last.
 */
#include "sources/truck_sim_reader.h"

#include "sources/shared_block.h"

namespace vr::sources {

bool TruckSimReader::probe() {
  platform::SharedMemory probeBlock;
  return holdBlock(probeBlock, game().blocks[0], kTruckSize) && anyRunning(game().executables);
}

bool TruckSimReader::open() { return holdBlock(block, game().blocks[0], kTruckSize); }

bool TruckSimReader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  // A failed decode returns before updateTimeFrame, leaving the record's time frame as it was.
  if (!decodeTruckSim(viewOf(block), d)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
