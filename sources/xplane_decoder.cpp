/*
 * Copies the known data sets of a datagram into motion channels, flipping some signs on the way.
 * The loop writes only channels whose set is present, so the others carry over from earlier calls.
 * Gravity is split last.
 */
#include "sources/xplane_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

bool isXPlaneData(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= kXPlaneMinLength && startsWithTag(datagram, "DATA");
}

bool decodeXPlane(std::span<const std::uint8_t> datagram, base::GameData& data,
                  std::int32_t& groundState) {
  using namespace base;
  if (!isXPlaneData(datagram)) return false;
  double* v = data.values;
  // Whole records only: 80 bytes give (80 - 5) / 36 = 2, and the 3 left over are ignored.
  const std::size_t records = (datagram.size() - kXPlaneHeader) / kXPlaneRecord;
  for (std::size_t r = 0; r < records; ++r) {
    const std::size_t at = kXPlaneHeader + kXPlaneRecord * r;
    const auto value = [&](int k) {
      return static_cast<double>(loadF32(datagram, at + 4 + 4 * k));
    };
    // X-Plane writes the set index as a 32-bit integer; only its low byte
    // selects the set.
    switch (datagram[at]) {
      case 3: v[speed] = value(7); break;
      case 17:
      case 127:
        v[pitch_position] = value(0);
        v[roll_position] = value(1);
        v[yaw_position] = -value(2);
        break;
      case 66:
        v[fr_lft_susp_pos] = value(0);
        v[fr_rgt_susp_pos] = value(0);
        v[re_rgt_susp_pos] = value(1);
        v[re_lft_susp_pos] = value(2);
        // 1 only when all three deflections are positive; without a set 66 record the caller's
        // value stands.
        groundState = v[fr_lft_susp_pos] > 0 && v[re_rgt_susp_pos] > 0 && v[re_lft_susp_pos] > 0;
        break;
      case 135:
        v[lateral_accel_g] = value(0);
        v[longitu_accel_g] = -value(2);
        v[vertica_accel_g] = value(1) / 10;
        v[roll_speed] = value(3);
        v[pitch_speed] = value(4);
        v[yaw_speed] = -value(5);
        break;
      default: break;
    }
  }
  // Runs after the loop so that it sees every record's channels, whatever their order.
  removeGravity(data);
  return true;
}

}  // namespace vr::sources
