// Any datagram through Gran Turismo 7's decryption and, decrypted or as it
// came (the decoder's own checks then meet arbitrary packets), through the
// decoder twice with the history the first pass left: never a read outside
// the input; taken only for one of the four lengths with the magic, and
// never while paused or loading; then only channel slots and the game
// clock change, every channel is finite and the gravity split holds;
// anything else leaves the record and the history as they were.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/racing_udp_checks.h"
#include "sources/gran_turismo_decoder.h"

namespace {

void decodeTwice(const std::uint8_t* p, std::size_t size) {
  using namespace vr;
  base::GameData d;
  sources::GranTurismoHistory h;
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d;
    const sources::GranTurismoHistory hBefore = h;
    const bool taken = sources::decodeGranTurismo({p, size}, h, d);
    if (!taken) {
      fuzzing::checkUnchanged(before, d);
      fuzzing::check(h.have == hBefore.have && h.packetId == hBefore.packetId &&
                     std::memcmp(h.velocity, hBefore.velocity, sizeof h.velocity) == 0);
      continue;
    }
    std::uint32_t magic;
    std::memcpy(&magic, p, 4);
    fuzzing::check(sources::granTurismoFormat(size) != 0 && magic == sources::kGt7Magic);
    fuzzing::check((p[sources::gt7::kFlags] & 6) == 0);
    fuzzing::check(h.have);
    fuzzing::checkOnlyChannelsChanged(before, d);
    for (int s = 1; s <= base::simtools_axis4b; ++s) fuzzing::check(std::isfinite(d.values[s]));
    fuzzing::checkGravitySplit(d);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  std::uint8_t packet[sources::kGt7MaxLength];
  const bool decrypted = sources::decryptGranTurismo({data, size}, packet);
  fuzzing::check(!decrypted || sources::granTurismoFormat(size) != 0);
  if (decrypted) decodeTwice(packet, size);
  decodeTwice(data, size);
  return 0;
}
