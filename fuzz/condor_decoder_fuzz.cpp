// Any datagram through the Condor 2 decoder, twice with the same stored
// values (as datagrams follow each other): never a read outside the input,
// the HUD text always terminated inside its buffer, a rejected datagram
// changes nothing, an accepted one ends with the adding gravity split.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/flight_decoder_checks.h"
#include "sources/condor_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  sources::CondorValues stored;
  base::GameData d;
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d;
    const bool accepted = sources::decodeCondor({data, size}, stored, d);
    fuzzing::check(accepted == (size >= sources::kCondorMinLength));
    if (!accepted)
      fuzzing::checkUnchanged(before, d);
    else
      fuzzing::checkGravitySplit(d);
    fuzzing::check(std::memchr(stored.hudmessages, 0, sizeof stored.hudmessages) != nullptr);
  }
  return 0;
}
