/*
 * Decodes one dispatch record from its raw bytes. The kind at offset 8 decides how much length is
 * needed and what the record means; object data of request 0 goes on to applyObjectData, which
 * fills the motion channels and groundState. Nothing is kept between calls, and the outputs are
 * written only when the result is data.
 */
#include "sources/simconnect_records.h"

#include "sources/decode_util.h"

namespace vr::sources {

namespace {

void applyObjectData(std::span<const std::uint8_t> r, base::GameData& data,
                     std::int32_t& groundState) {
  using namespace base;
  // The index is the entry's place in kDefinition, so value 14 lies at 40 + 8 * 14 = 152. The
  // caller has already checked that all 17 values are present.
  const auto f = [&](int i) {
    return loadF64(r, kSimRecDataOffset + 8 * static_cast<std::size_t>(i));
  };
  double* v = data.values;
  v[lateral_accel] = f(0);
  v[vertica_accel] = f(1);
  v[longitu_accel] = f(2);
  v[lateral_speed] = -f(6);
  v[vertica_speed] = -f(7);
  v[longitu_speed] = f(8);
  // Angles and rates arrive in radians, as the definition asks, and the channels hold degrees: a
  // pitch of -0.05 becomes about +2.86.
  v[pitch_speed] = -radToDeg(f(9));
  v[yaw_speed] = -radToDeg(f(10));
  v[roll_speed] = -radToDeg(f(11));
  v[yaw_position] = radToDeg(f(12));
  v[roll_position] = radToDeg(f(13));
  v[pitch_position] = -radToDeg(f(14));
  // Value 15, "GEAR IS ON GROUND", is defined but feeds nothing.
  const auto simOnGround = static_cast<std::int64_t>(loadU64(r, kSimRecDataOffset + 8 * 16));
  // Only exactly 1 counts as on ground.
  groundState = simOnGround == 1 ? 1 : 0;
}

}  // namespace

SimRecordAction decodeSimConnectRecord(std::span<const std::uint8_t> record, base::GameData& data,
                                       std::int32_t& groundState) {
  // The kind ends at byte 12, so anything shorter cannot be told apart.
  if (record.size() < kSimRecKindOffset + 4) return SimRecordAction::ignored;
  switch (loadU32(record, kSimRecKindOffset)) {
    case kSimRecException: return SimRecordAction::exception;
    case kSimRecQuit: return SimRecordAction::quit;
    case kSimRecEvent:
      if (record.size() < kSimRecEventIdOffset + 4) return SimRecordAction::ignored;
      return loadU32(record, kSimRecEventIdOffset) == kSimEventQuit ? SimRecordAction::quit
                                                                    : SimRecordAction::ignored;
    case kSimRecObjectData:
      if (record.size() < kSimDataRecordSize) return SimRecordAction::ignored;
      // Tested after the length, so the id at offset 12 is known to lie inside the record.
      if (loadU32(record, kSimRecRequestIdOffset) != 0) return SimRecordAction::ignored;
      applyObjectData(record, data, groundState);
      return SimRecordAction::data;
    default: return SimRecordAction::ignored;
  }
}

}  // namespace vr::sources
