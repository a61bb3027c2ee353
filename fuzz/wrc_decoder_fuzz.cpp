// Any datagram through the WRC decoder twice, the second time against the
// record the first left behind, with a time frame taken from the input:
// never a read outside the input, a short datagram changes neither record,
// an accepted one ends with the adding gravity split.
#include <cstddef>
#include <cstdint>

#include "fuzz/racing_udp_checks.h"
#include "sources/wrc_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d, previous;
  d.timeFrame = size > 0 ? 1 + data[0] % 64 : 20;
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d, previousBefore = previous;
    const bool accepted = sources::decodeWrc({data, size}, d, previous);
    fuzzing::check(accepted == (size >= sources::kWrcMinLength));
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
