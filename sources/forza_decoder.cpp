/*
 * Turns one datagram into GameData channels, behind a race test that leaves the data untouched
 * when it refuses. Gravity comes last because it builds on the angles and accelerations written
 * before it.
 */
#include "sources/forza_decoder.h"

#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool forzaRaceOn(std::span<const std::uint8_t> b) {
  // Length is tested first, so the flag is never loaded from a span too short to hold it.
  return b.size() >= kForzaSledLength &&
         static_cast<std::int32_t>(loadU32(b, forza::kIsRaceOn)) == 1;
}

bool decodeForza(std::span<const std::uint8_t> b, GameData& d) {
  if (!forzaRaceOn(b)) return false;
  double* v = d.values;
  const std::size_t a = forza::kAcceleration, s = forza::kVelocity, w = forza::kAngularVelocity;
  v[lateral_accel] = f32(b, a);
  v[vertica_accel] = f32(b, a + 4);
  v[longitu_accel] = f32(b, a + 8);
  v[lateral_speed] = f32(b, s);
  v[vertica_speed] = f32(b, s + 4);
  v[longitu_speed] = f32(b, s + 8);
  v[pitch_speed] = -radToDeg(f32(b, w));
  v[yaw_speed] = radToDeg(f32(b, w + 4));
  v[roll_speed] = radToDeg(f32(b, w + 8));
  v[yaw_position] = radToDeg(f32(b, forza::kYaw));
  v[pitch_position] = -radToDeg(f32(b, forza::kYaw + 4));
  v[roll_position] = radToDeg(f32(b, forza::kYaw + 8));
  v[rpm] = f32(b, forza::kCurrentRpm);
  v[speed] = std::sqrt(v[lateral_speed] * v[lateral_speed] + v[vertica_speed] * v[vertica_speed] +
                       v[longitu_speed] * v[longitu_speed]);
  // Timestamp 123456 gives 123.456 s; with gameTime at 123.4 the step is 56 ms, so it must be
  // taken before gameTime is overwritten.
  const double clock = static_cast<double>(loadU32(b, forza::kTimestamp)) / 1000.0;
  d.gameTimeStep = (clock - d.gameTime) * 1000.0;
  d.gameTime = clock;
  addGravity(d);
  return true;
}

}  // namespace vr::sources
