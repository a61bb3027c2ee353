// Any bytes as the iRacing mapping's view, decoded three times as the
// reader does on consecutive ticks: never a read outside the view (ASan),
// a refused header changes nothing, the tick count moves only as the
// result says, and the removing gravity split holds afterwards.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/flight_decoder_checks.h"
#include "sources/gravity.h"
#include "sources/iracing_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  using sources::IRacingRead;
  // As IRacingReader sizes it: at least 10,000 bytes, at least the view.
  std::vector<std::uint8_t> copy(std::max(sources::kIRacingCopySize, size));
  std::int32_t last = 0;  // a low start lets the first call take a buffer
  base::GameData d;
  for (int pass = 0; pass < 3; ++pass) {
    const base::GameData before = d;
    const std::int32_t lastBefore = last;
    sources::IRacingLayout layout;
    const bool parsed = sources::parseIRacingHeader({data, size}, copy.size(), layout);
    const IRacingRead r = sources::decodeIRacing({data, size}, copy, last, d);
    fuzzing::check(parsed == (r != IRacingRead::kMalformed));
    switch (r) {
      case IRacingRead::kMalformed:
        fuzzing::checkUnchanged(before, d);
        fuzzing::check(last == lastBefore);
        continue;
      case IRacingRead::kStopped:
        fuzzing::check(!layout.connected && last == sources::kIRacingNoTick);
        fuzzing::checkUnchanged(before, d);
        break;
      case IRacingRead::kSame:
      case IRacingRead::kRestarted:
        fuzzing::checkUnchanged(before, d);
        fuzzing::check(last == layout.latestTick && last <= lastBefore);
        break;
      case IRacingRead::kNewBuffer:
        fuzzing::check(last == layout.latestTick && last > lastBefore);
        fuzzing::check(layout.latestOffset + layout.bufferLength <= size);
        fuzzing::check(layout.varTable + 144 * layout.varCount <= size);
        break;
    }
    sources::removeGravity(d);
    fuzzing::checkGravitySplit(d);
  }
  return 0;
}
