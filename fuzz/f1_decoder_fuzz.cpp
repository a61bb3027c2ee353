// Any datagram through the F1 decoder, then the adding gravity split as
// the reader runs it: never a read outside the input (a player index past
// the 22 cars included), a datagram not applied changes nothing.
#include <cstddef>
#include <cstdint>

#include "fuzz/racing_udp_checks.h"
#include "sources/gravity.h"
#include "sources/f1_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  const bool applied = sources::applyF1({data, size}, d);
  const bool knownLength =
      size == sources::kF1MotionLength || size == sources::kF1MotionExLength23 ||
      size == sources::kF1MotionExLength24 || size == sources::kF1MotionExLength25;
  if (applied) fuzzing::check(knownLength);
  if (!applied) {
    fuzzing::checkUnchanged(before, d);
    return 0;
  }
  fuzzing::checkOnlyChannelsChanged(before, d);
  sources::addGravity(d);
  fuzzing::checkGravitySplit(d);
  return 0;
}
