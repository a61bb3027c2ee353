// Any bytes through the NoLimits 2 reply decoder, cut into replies of 86
// bytes (the last one shorter) as consecutive receives: never a read
// outside a reply, a rejected reply changes neither record nor state, and
// the filters that live as long as the engine stay numbers whatever came.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/nolimits2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  sources::Nl2Motion m;
  base::GameData d;
  d.timeFrame = 16;
  for (std::size_t at = 0; at < size || at == 0; at += sources::kNl2TelemetryLength) {
    const std::size_t n =
        size - at < sources::kNl2TelemetryLength ? size - at : sources::kNl2TelemetryLength;
    const base::GameData before = d;
    const sources::Nl2Motion motionBefore = m;
    const bool accepted = sources::decodeNl2Reply({data + at, n}, m, d);
    if (accepted) fuzzing::check(sources::isNl2Telemetry({data + at, n}));
    if (!accepted) {
      fuzzing::checkUnchanged(before, d);
      fuzzing::check(std::memcmp(&m, &motionBefore, sizeof m) == 0);
    } else {
      fuzzing::checkOnlyChannelsChanged(before, d);
    }
    for (int i = 0; i < 3; ++i)
      fuzzing::check(std::isfinite(m.rate[i]) && std::isfinite(m.filteredAccel[i]) &&
                     std::isfinite(m.storedSpeed[i]));
    if (size == 0) break;
  }
  return 0;
}
