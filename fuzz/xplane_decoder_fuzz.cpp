// Any datagram through the X-Plane decoder: never a read outside the
// input (ASan), only a datagram of 42 bytes or more headed "DATA" is
// accepted, a rejected datagram changes nothing, groundState stays 0 or
// 1, and an accepted one ends with the removing gravity split.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/flight_decoder_checks.h"
#include "sources/xplane_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  std::int32_t ground = 0;
  const bool accepted = sources::decodeXPlane({data, size}, d, ground);
  fuzzing::check(accepted ==
                 (size >= sources::kXPlaneMinLength && std::memcmp(data, "DATA", 4) == 0));
  if (!accepted)
    fuzzing::checkUnchanged(before, d);
  else
    fuzzing::checkGravitySplit(d);
  fuzzing::check(ground == 0 || ground == 1);
  return 0;
}
