// Any datagram through the Forza decoder: never a read outside the input;
// applied exactly when it holds a whole sled part with IsRaceOn 1, and then
// only channel slots and the game clock change and the adding gravity split
// holds; anything else leaves the record as it was.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/forza_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  std::int32_t raceOn = 0;
  if (size >= 4) std::memcpy(&raceOn, data, 4);
  const bool applied = sources::decodeForza({data, size}, d);
  fuzzing::check(applied == (size >= sources::kForzaSledLength && raceOn == 1));
  if (!applied) {
    fuzzing::checkUnchanged(before, d);
    return 0;
  }
  fuzzing::checkOnlyChannelsChanged(before, d);
  fuzzing::checkGravitySplit(d);
  return 0;
}
