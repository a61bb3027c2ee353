/*
 * Maps the 96-byte datagram straight onto the channels, converting g to m/s^2 and radians to
 * degrees. No state is kept beyond the record itself, whose previous clock value gives the time
 * step.
 */
#include "sources/dirt_rally2_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool decodeDirtRally2(std::span<const std::uint8_t> b, GameData& d) {
  double* v = d.values;
  const bool full = b.size() == kDirtRally2Length;
  if (full) {
    v[lateral_accel] = -kGravity * f32(b, dr2_custom::kGForce);
    v[longitu_accel] = kGravity * f32(b, dr2_custom::kGForce + 4);
    v[vertica_accel] = kGravity * f32(b, dr2_custom::kGForce + 8);
    // The speeds are overwritten so that none written earlier to the same record by the standard
    // output's decoder lingers.
    v[lateral_speed] = 0;
    v[longitu_speed] = 0;
    v[vertica_speed] = 0;
    v[pitch_position] = radToDeg(f32(b, dr2_custom::kPitch));
    v[pitch_speed] = radToDeg(f32(b, dr2_custom::kPitch + 4));
    v[pitch_accel] = radToDeg(f32(b, dr2_custom::kPitch + 8));
    v[roll_position] = radToDeg(f32(b, dr2_custom::kRoll));
    v[roll_speed] = radToDeg(f32(b, dr2_custom::kRoll + 4));
    v[roll_accel] = radToDeg(f32(b, dr2_custom::kRoll + 8));
    v[yaw_position] = radToDeg(f32(b, dr2_custom::kYaw)) - 90.0;
    v[yaw_speed] = radToDeg(f32(b, dr2_custom::kYaw + 4));
    v[yaw_accel] = radToDeg(f32(b, dr2_custom::kYaw + 8));
    // The datagram carries no clock: the step runs from the last clock
    // value to zero, and the clock stays at zero.
    d.gameTimeStep = -d.gameTime * 1000.0;
    // Cleared only after the step is formed: a clock of 12.5 gives a step of -12500 once, then 0.
    d.gameTime = 0;
  }
  addGravity(d);
  return full;
}

}  // namespace vr::sources
