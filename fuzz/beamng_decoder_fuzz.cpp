// Any datagram through the BeamNG decoder, then the adding gravity split
// as the reader runs it: never a read outside the input, applied only with
// the "BNG1" tag and all 88 bytes, otherwise nothing changes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/beamng_decoder.h"
#include "sources/gravity.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  const bool applied = sources::applyBeamNg({data, size}, d);
  fuzzing::check(applied == (size >= sources::kBeamNgLength && std::memcmp(data, "BNG1", 4) == 0));
  if (!applied) {
    fuzzing::checkUnchanged(before, d);
    return 0;
  }
  fuzzing::checkOnlyChannelsChanged(before, d);
  sources::addGravity(d);
  fuzzing::checkGravitySplit(d);
  return 0;
}
