// The four fixed-offset racing decoders: the first byte picks Assetto
// Corsa, RaceRoom, Project CARS 2 or the truck simulator, the rest is the
// block. Never a read outside the input; a short block is refused without
// a change; Assetto Corsa takes a packet id once; whatever is accepted ends
// with the adding gravity split.
#include <cstddef>
#include <cstdint>

#include "fuzz/flight_decoder_checks.h"
#include "sources/assetto_corsa_decoder.h"
#include "sources/pcars2_decoder.h"
#include "sources/raceroom_decoder.h"
#include "sources/truck_sim_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  if (size == 0) return 0;
  const std::span<const std::uint8_t> block(data + 1, size - 1);
  base::GameData d;
  const base::GameData before = d;
  bool accepted = false;
  switch (data[0] % 4) {
    case 0: {
      std::int32_t last = 0;
      accepted = sources::decodeAssettoCorsa(block, d, last);
      fuzzing::check(!accepted || block.size() >= sources::kAcPhysicsSize);
      const base::GameData once = d;
      fuzzing::check(!sources::decodeAssettoCorsa(block, d, last));
      fuzzing::checkUnchanged(once, d);
      break;
    }
    case 1: {
      const sources::R3eState state = sources::raceRoomState(block);
      fuzzing::check((state == sources::R3eState::kShortBlock) ==
                     (block.size() < sources::kR3eSize));
      accepted = sources::decodeRaceRoom(block, d);
      fuzzing::check(accepted == (block.size() >= sources::kR3eSize));
      break;
    }
    case 2:
      (void)sources::pcars2Playing(block);
      accepted = sources::decodePCars2(block, d);
      fuzzing::check(accepted == (block.size() >= sources::kPCars2Size));
      break;
    case 3:
      accepted = sources::decodeTruckSim(block, d);
      fuzzing::check(!accepted || (block.size() >= sources::kTruckSize && block[0] != 0));
      if (accepted) {
        const double yaw = d.values[base::yaw_position];
        fuzzing::check(!(yaw < 0 || yaw > 360));
      }
      break;
  }
  if (accepted)
    fuzzing::checkGravitySplit(d);
  else
    fuzzing::checkUnchanged(before, d);
  return 0;
}
