/*
 * Turns the block's motion floats into channels in degrees and SI units, keeping nothing between
 * calls. decodePCars2() fills the channels first and runs the gravity split last; it does not look
 * at the game state, which callers test with pcars2Playing().
 */
#include "sources/pcars2_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool pcars2Playing(std::span<const std::uint8_t> b) {
  // The size test comes first, so a short span is never loaded from.
  return b.size() >= kPCars2Size && loadU32(b, pcars2::kGameState) == 2;
}

bool decodePCars2(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kPCars2Size) return false;
  double* v = data.values;
  const std::size_t a = pcars2::kLocalAcceleration, s = pcars2::kLocalVelocity,
                    w = pcars2::kAngularVelocity, o = pcars2::kOrientation;
  v[lateral_accel] = f32(b, a);
  v[longitu_accel] = f32(b, a + 4);
  v[vertica_accel] = f32(b, a + 8);
  v[lateral_speed] = f32(b, s);
  v[longitu_speed] = f32(b, s + 4);
  v[vertica_speed] = f32(b, s + 8);
  v[speed] = speedOf(v[lateral_speed], v[longitu_speed], v[vertica_speed]);
  // Yaw rate and yaw angle are both negated, so the rate keeps the sign of the angle's change: 0.4
  // rad/s becomes about -22.9 deg/s.
  v[yaw_speed] = radToDeg(-f32(b, w));
  v[roll_speed] = radToDeg(f32(b, w + 4));
  v[pitch_speed] = radToDeg(f32(b, w + 8));
  v[yaw_position] = radToDeg(-f32(b, o));
  v[roll_position] = radToDeg(f32(b, o + 4));
  v[pitch_position] = radToDeg(f32(b, o + 8));
  addGravity(data);
  return true;
}

}  // namespace vr::sources
