// Le Mans Ultimate's block from any bytes: the first four bytes are the
// telemetry section's header (active vehicles, the player's index, whether
// the player has a vehicle) and the rest is laid over the player's record
// of a full-size block; then the raw bytes as a (short) block too. Never a
// read outside the block, a refused block changes nothing, the same session
// time is never taken twice in a row, an accepted one ends with the adding
// gravity split.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/flight_decoder_checks.h"
#include "sources/lmu_decoder.h"

namespace {

void decodeTwice(std::span<const std::uint8_t> block) {
  using namespace vr;
  double last = 0;
  base::GameData d;
  (void)sources::lmuGameVersion(block);
  for (int pass = 0; pass < 2; ++pass) {
    const base::GameData before = d;
    const bool accepted = sources::decodeLmu(block, d, last);
    if (accepted) {
      vr::fuzzing::check(pass == 0 && block.size() >= sources::kLmuSize);
      vr::fuzzing::check(!sources::lmuPlayerRecord(block).empty());
      vr::fuzzing::checkGravitySplit(d);
    } else {
      vr::fuzzing::checkUnchanged(before, d);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vr::sources;
  static std::vector<std::uint8_t> block(kLmuSize);
  std::fill(block.begin(), block.end(), 0);
  if (size >= 4) {
    std::memcpy(&block[kLmuTelemetryAt], data, 4);
    const std::size_t index = data[1];
    if (index < kLmuMaxVehicles) {
      const std::size_t n = std::min(size - 4, kLmuRecordSize);
      std::memcpy(&block[kLmuRecordsAt + index * kLmuRecordSize], data + 4, n);
    }
  }
  decodeTwice(block);
  decodeTwice({data, size});
  return 0;
}
