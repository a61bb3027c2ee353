/*
 * Recognises BeamNG packets by their tag and converts the fields at fixed offsets into GameData
 * channels. Nothing is written unless the tag and the length both fit.
 */
#include "sources/beamng_decoder.h"

#include "sources/decode_util.h"

namespace vr::sources {

using namespace base;

bool isBeamNg(std::span<const std::uint8_t> b) { return startsWithTag(b, "BNG1"); }

bool applyBeamNg(std::span<const std::uint8_t> b, GameData& d) {
  // The tag alone is not enough: the fields run to byte 88.
  if (!isBeamNg(b) || b.size() < kBeamNgLength) return false;
  double* v = d.values;
  v[lateral_speed] = -f32(b, beamng::kVelocity);
  v[longitu_speed] = -f32(b, beamng::kVelocity + 4);
  v[vertica_speed] = -f32(b, beamng::kVelocity + 8);
  // Uses the three channels just written, so it has to follow them.
  v[speed] = speedOf(v[lateral_speed], v[longitu_speed], v[vertica_speed]);
  // BeamNG's accelerations are the vehicle's own, without gravity; the
  // adding split completes them.
  v[lateral_accel] = -f32(b, beamng::kAcceleration);
  // The split is not run here, unlike in decodeAssettoCorsa, so these values leave without
  // gravity.
  v[longitu_accel] = -f32(b, beamng::kAcceleration + 4);
  v[vertica_accel] = -f32(b, beamng::kAcceleration + 8);
  v[roll_position] = radToDeg(f32(b, beamng::kAngles));
  v[pitch_position] = radToDeg(f32(b, beamng::kAngles + 4));
  // Of the three angles only yaw is negated, as are its rate and acceleration below; the signs
  // must change together. A yaw of 0.5 rad becomes about -28.6 degrees.
  v[yaw_position] = -radToDeg(f32(b, beamng::kAngles + 8));
  v[roll_speed] = radToDeg(f32(b, beamng::kAngularVelocity));
  v[pitch_speed] = radToDeg(f32(b, beamng::kAngularVelocity + 4));
  v[yaw_speed] = -radToDeg(f32(b, beamng::kAngularVelocity + 8));
  v[roll_accel] = radToDeg(f32(b, beamng::kAngularAcceleration));
  v[pitch_accel] = radToDeg(f32(b, beamng::kAngularAcceleration + 4));
  v[yaw_accel] = -radToDeg(f32(b, beamng::kAngularAcceleration + 8));
  return true;
}

}  // namespace vr::sources
