// Any bytes as the rFactor 2 plug-in's block, decoded twice with the stamp
// the first pass left: never a read outside the input, a refused block
// changes nothing, the same stamp is never taken twice, an accepted block
// ends with the adding gravity split.
#include <cstddef>
#include <cstdint>

#include "fuzz/flight_decoder_checks.h"
#include "sources/rfactor2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  double last = 0;
  base::GameData d;
  (void)sources::rfactor2Marker({data, size});
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d;
    const double lastBefore = last;
    const bool accepted = sources::decodeRFactor2({data, size}, d, last);
    if (accepted) {
      fuzzing::check(pass == 0 && size >= sources::kRFactor2Size && last > lastBefore);
      fuzzing::checkGravitySplit(d);
    } else {
      fuzzing::checkUnchanged(before, d);
    }
  }
  return 0;
}
