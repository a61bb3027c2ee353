#include "sources/beamng_decoder.h"

#include "sources/decode_util.h"

namespace vr::sources {

using namespace base;

bool isBeamNg(std::span<const std::uint8_t> b) { return startsWithTag(b, "BNG1"); }

bool applyBeamNg(std::span<const std::uint8_t> b, GameData& d) {
  // The tag alone is not enough: the fields run to byte 88.
  if (!isBeamNg(b) || b.size() < kBeamNgLength) return false;
  double* v = d.values;
  v[lateral_speed] = -f32(b, 16);
  v[longitu_speed] = -f32(b, 20);
  v[vertica_speed] = -f32(b, 24);
  v[speed] = speedOf(v[lateral_speed], v[longitu_speed], v[vertica_speed]);
  // BeamNG's accelerations are the vehicle's own, without gravity; the
  // adding split completes them.
  v[lateral_accel] = -f32(b, 28);
  v[longitu_accel] = -f32(b, 32);
  v[vertica_accel] = -f32(b, 36);
  v[roll_position] = radToDeg(f32(b, 52));
  v[pitch_position] = radToDeg(f32(b, 56));
  v[yaw_position] = -radToDeg(f32(b, 60));
  v[roll_speed] = radToDeg(f32(b, 64));
  v[pitch_speed] = radToDeg(f32(b, 68));
  v[yaw_speed] = -radToDeg(f32(b, 72));
  v[roll_accel] = radToDeg(f32(b, 76));
  v[pitch_accel] = radToDeg(f32(b, 80));
  v[yaw_accel] = -radToDeg(f32(b, 84));
  return true;
}

}  // namespace vr::sources
