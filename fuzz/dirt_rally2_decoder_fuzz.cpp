// Any datagram through the DiRT Rally 2 decoder: never a read outside the
// input, channels only for exactly 96 bytes, the adding gravity split in
// every case.
#include <cstddef>
#include <cstdint>

#include "fuzz/racing_udp_checks.h"
#include "sources/dirt_rally2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  const bool full = sources::decodeDirtRally2({data, size}, d);
  fuzzing::check(full == (size == sources::kDirtRally2Length));
  if (!full) fuzzing::check(d.values[base::yaw_position] == 0 && d.gameTime == 0);
  fuzzing::checkOnlyChannelsChanged(before, d);
  fuzzing::checkGravitySplit(d);
  return 0;
}
