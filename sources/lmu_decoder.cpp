/*
 * Finds the player's vehicle record in the block and passes it to decodeRFactor2(), using a
 * session clock the caller keeps between calls.
 */
#include "sources/lmu_decoder.h"

#include <limits>

#include "sources/decode_util.h"

namespace vr::sources {

std::optional<std::int32_t> lmuGameVersion(std::span<const std::uint8_t> b) {
  if (b.size() < kLmuVersionAt + 4) return std::nullopt;
  return static_cast<std::int32_t>(loadU32(b, kLmuVersionAt));
}

std::span<const std::uint8_t> lmuPlayerRecord(std::span<const std::uint8_t> b) {
  if (b.size() < kLmuSize) return {};
  if (b[kLmuPlayerHasVehicleAt] == 0) return {};
  const std::size_t active = b[kLmuActiveVehiclesAt];
  const std::size_t index = b[kLmuPlayerIndexAt];
  // With 255 active vehicles an index of 104 passes the first test; only the second keeps it
  // inside the records.
  if (index >= active || index >= kLmuMaxVehicles) return {};
  return b.subspan(kLmuRecordsAt + index * kLmuRecordSize, kLmuRecordSize);
}

bool decodeLmu(std::span<const std::uint8_t> b, base::GameData& data, double& lastTime) {
  const std::span<const std::uint8_t> record = lmuPlayerRecord(b);
  if (record.empty()) return false;
  const double time = loadF64(record, 12);
  // A new session: its clock starts again below the old one.
  double last = time < lastTime ? -std::numeric_limits<double>::infinity() : lastTime;
  // With lastTime at 50.0, a time of 0.2 is compared with minus infinity and counts as new; a
  // refused record leaves lastTime unchanged.
  if (!decodeRFactor2(record, data, last)) return false;
  lastTime = last;
  return true;
}

}  // namespace vr::sources
