// Any datagram through DiRT Rally 2's standard-output decoder twice, the
// second time against the record the first left behind, with a time frame
// taken from the input: never a read outside the input, any length but
// 264 changes neither record, an accepted one touches only channel slots
// and the game clock and ends with the adding gravity split.
#include <cstddef>
#include <cstdint>

#include "fuzz/racing_udp_checks.h"
#include "sources/dirt_rally2_standard_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d, previous;
  // 1..1024 ms: inside and past the 30 ms step and the rate gap.
  d.timeFrame = size > 1 ? 1 + (data[0] | (data[1] & 3) << 8) : 16;
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d, previousBefore = previous;
    const bool accepted = sources::decodeDirtRally2Standard({data, size}, d, previous);
    fuzzing::check(accepted == (size == sources::kDirtRally2StandardLength));
    if (!accepted) {
      fuzzing::checkUnchanged(before, d);
      fuzzing::checkUnchanged(previousBefore, previous);
      return 0;
    }
    fuzzing::checkOnlyChannelsChanged(before, d);
    fuzzing::checkGravitySplit(d);
  }
  return 0;
}
