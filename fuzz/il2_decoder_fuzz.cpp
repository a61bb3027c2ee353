// Any datagram through the IL-2 decoder: never a read outside the input;
// applied exactly when it has 44 bytes or more, starts with the packet id
// and its nine floats are finite; then only channel slots change, every
// channel it writes is finite (nothing broken reaches the rig) and the
// gravity split holds; anything else leaves the record as it was.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/il2_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  const base::GameData before = d;
  bool valid = size >= sources::kIl2Length;
  if (valid) {
    std::uint32_t id;
    std::memcpy(&id, data, 4);
    valid = id == sources::kIl2PacketId;
    for (std::size_t i = 0; valid && i < 9; ++i) {
      float f;
      std::memcpy(&f, data + sources::il2::kYaw + 4 * i, 4);
      valid = std::isfinite(f);
    }
  }
  const bool applied = sources::decodeIl2({data, size}, d);
  fuzzing::check(applied == valid);
  if (!applied) {
    fuzzing::checkUnchanged(before, d);
    return 0;
  }
  fuzzing::checkOnlyChannelsChanged(before, d);
  for (int s = 1; s <= base::simtools_axis4b; ++s) fuzzing::check(std::isfinite(d.values[s]));
  fuzzing::checkGravitySplit(d);
  return 0;
}
