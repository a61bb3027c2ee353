// Any datagram through the RBR decoder twice, the second time with the
// step count the first one left: never a read outside the input; taken
// exactly when it has 664 bytes, a new step count and sixteen finite
// floats from offset 76; then only channel slots change, every channel is
// finite and the gravity split holds; anything else leaves the record and
// the step count as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/rbr_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  std::uint32_t last = 0xFFFFFFFF;
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d;
    const std::uint32_t lastBefore = last;
    bool valid = size == sources::kRbrLength;
    if (valid) {
      std::uint32_t steps;
      std::memcpy(&steps, data, 4);
      valid = steps != last;
      for (std::size_t i = 0; valid && i < 16; ++i) {
        float f;
        std::memcpy(&f, data + sources::rbr::kRoll + 4 * i, 4);
        valid = std::isfinite(f);
      }
    }
    const bool taken = sources::decodeRbr({data, size}, d, last);
    fuzzing::check(taken == valid);
    fuzzing::check(pass == 0 || !taken);  // the same step twice
    if (!taken) {
      fuzzing::checkUnchanged(before, d);
      fuzzing::check(last == lastBefore);
      continue;
    }
    fuzzing::checkOnlyChannelsChanged(before, d);
    for (int s = 1; s <= base::simtools_axis4b; ++s) fuzzing::check(std::isfinite(d.values[s]));
    fuzzing::checkGravitySplit(d);
  }
  return 0;
}
