#include "sources/dirt_rally2_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool decodeDirtRally2(std::span<const std::uint8_t> b, GameData& d) {
  double* v = d.values;
  const bool full = b.size() == kDirtRally2Length;
  if (full) {
    v[lateral_accel] = -kGravity * f32(b, 24);
    v[longitu_accel] = kGravity * f32(b, 28);
    v[vertica_accel] = kGravity * f32(b, 32);
    v[lateral_speed] = 0;
    v[longitu_speed] = 0;
    v[vertica_speed] = 0;
    v[pitch_position] = radToDeg(f32(b, 48));
    v[pitch_speed] = radToDeg(f32(b, 52));
    v[pitch_accel] = radToDeg(f32(b, 56));
    v[roll_position] = radToDeg(f32(b, 60));
    v[roll_speed] = radToDeg(f32(b, 64));
    v[roll_accel] = radToDeg(f32(b, 68));
    v[yaw_position] = radToDeg(f32(b, 84)) - 90.0;
    v[yaw_speed] = radToDeg(f32(b, 88));
    v[yaw_accel] = radToDeg(f32(b, 92));
    // The datagram carries no clock: the step runs from the last clock
    // value to zero, and the clock stays at zero.
    d.gameTimeStep = -d.gameTime * 1000.0;
    d.gameTime = 0;
  }
  addGravity(d);
  return full;
}

}  // namespace vr::sources
