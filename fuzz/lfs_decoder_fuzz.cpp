// Any datagram through the Live for Speed decoder, then the adding gravity
// split: never a read outside the input, applied only with the "LFST" tag
// and 280 bytes or more, otherwise nothing changes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/gravity.h"
#include "sources/lfs_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  const bool applied = sources::applyLfs({data, size}, d);
  fuzzing::check(applied == (size >= sources::kLfsLength && std::memcmp(data, "LFST", 4) == 0));
  if (!applied) {
    fuzzing::checkUnchanged(before, d);
    return 0;
  }
  fuzzing::checkOnlyChannelsChanged(before, d);
  sources::addGravity(d);
  fuzzing::checkGravitySplit(d);
  return 0;
}
