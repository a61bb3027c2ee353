#include "sources/lfs_decoder.h"

#include "sources/decode_util.h"

namespace vr::sources {

using namespace base;

bool applyLfs(std::span<const std::uint8_t> b, GameData& d) {
  if (b.size() < kLfsLength || !startsWithTag(b, "LFST")) return false;
  double* v = d.values;
  // The angular velocity is about the game's x (right), y (forward) and z
  // (up) axes, the ones its accelerations and velocity use: a turn about
  // x is a pitch, about y a roll.
  v[pitch_speed] = radToDeg(f32(b, lfs::kAngularVelocity));
  v[roll_speed] = radToDeg(f32(b, lfs::kAngularVelocity + 4));
  v[yaw_speed] = radToDeg(f32(b, lfs::kAngularVelocity + 8));
  v[yaw_position] = radToDeg(f32(b, lfs::kHeading));
  v[pitch_position] = radToDeg(f32(b, lfs::kHeading + 4));
  v[roll_position] = radToDeg(f32(b, lfs::kHeading + 8));
  // x feeds the lateral and y the longitudinal channel, in the order the
  // game lists them; z is the vertical.
  v[lateral_accel] = f32(b, lfs::kAcceleration);
  v[longitu_accel] = f32(b, lfs::kAcceleration + 4);
  v[vertica_accel] = f32(b, lfs::kAcceleration + 8);
  // The world velocity follows the acceleration; its length is the speed.
  v[speed] =
      speedOf(f32(b, lfs::kVelocity), f32(b, lfs::kVelocity + 4), f32(b, lfs::kVelocity + 8));
  return true;
}

}  // namespace vr::sources
