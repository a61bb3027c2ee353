// Any datagram through the DCS decoder: never a read outside the input,
// a dropped datagram (too short, or a text over 367 characters) changes
// nothing, an accepted one ends with the removing gravity split. The
// number-taking step itself is also run on the raw bytes to its end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/flight_decoder_checks.h"
#include "sources/dcs_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr;
  base::GameData d;
  d.gameTime = 1.5;
  const base::GameData before = d;
  const sources::DcsResult r = sources::decodeDcs({data, size}, d);
  if (r != sources::DcsResult::accepted)
    fuzzing::checkUnchanged(before, d);
  else
    fuzzing::checkGravitySplit(d);
  const void* nul = size ? std::memchr(data, 0, size) : nullptr;
  const std::size_t text =
      nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - data) : size;
  if (size > 1 && text <= sources::kDcsMaxText) fuzzing::check(r == sources::DcsResult::accepted);

  const char* chars = reinterpret_cast<const char*>(data);
  std::size_t pos = 0;
  for (int i = 0; i < 64 && pos < size; ++i) {
    const std::size_t was = pos;
    sources::takeDcsNumber(chars, size, pos);
    fuzzing::check(pos <= size);
    if (pos == was) break;  // a field it cannot take ends the walk, as in a datagram
  }
  return 0;
}
