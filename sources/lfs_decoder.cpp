#include "sources/lfs_decoder.h"

#include "sources/decode_util.h"

namespace vr::sources {

using namespace base;

bool applyLfs(std::span<const std::uint8_t> b, GameData& d) {
  if (b.size() < kLfsLength || !startsWithTag(b, "LFST")) return false;
  double* v = d.values;
  v[roll_speed] = radToDeg(f32(b, 12));
  v[pitch_speed] = radToDeg(f32(b, 16));
  v[yaw_speed] = radToDeg(f32(b, 20));
  v[yaw_position] = radToDeg(f32(b, 24));
  v[pitch_position] = radToDeg(f32(b, 28));
  v[roll_position] = radToDeg(f32(b, 32));
  // x feeds the lateral and y the longitudinal channel, in the order the
  // game lists them; z is the vertical.
  v[lateral_accel] = f32(b, 36);
  v[longitu_accel] = f32(b, 40);
  v[vertica_accel] = f32(b, 44);
  // The world velocity follows the acceleration; its length is the speed.
  v[speed] = speedOf(f32(b, 48), f32(b, 52), f32(b, 56));
  return true;
}

}  // namespace vr::sources
