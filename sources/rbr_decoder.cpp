#include "sources/rbr_decoder.h"

#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

static_assert(rbr::kRoll + 4 * 15 == rbr::kRpm, "15 motion floats from roll, then rpm");

bool isRbrDatagram(std::span<const std::uint8_t> b) { return b.size() == kRbrLength; }

bool decodeRbr(std::span<const std::uint8_t> b, GameData& d, std::uint32_t& lastSteps) {
  if (!isRbrDatagram(b)) return false;
  const std::uint32_t steps = loadU32(b, rbr::kTotalSteps);
  if (steps == lastSteps) return false;
  // Angles, velocities, rates, accelerations and angular accelerations:
  // 15 floats from offset 76, then rpm at 136. A broken packet would feed
  // the filters for good: all or nothing.
  double f[16];
  for (std::size_t i = 0; i < 16; ++i) {
    f[i] = f32(b, rbr::kRoll + 4 * i);
    if (!std::isfinite(f[i])) return false;
  }
  lastSteps = steps;
  const double* angle = f;         // roll, pitch, yaw
  const double* velocity = f + 3;  // surge, sway, heave, roll, pitch, yaw rate
  const double* accel = f + 9;     // the same order
  double* v = d.values;
  v[roll_position] = radToDeg(angle[0]);
  v[pitch_position] = -radToDeg(angle[1]);
  v[yaw_position] = -radToDeg(angle[2]);
  v[longitu_speed] = velocity[0];
  v[lateral_speed] = -velocity[1];
  v[vertica_speed] = velocity[2];
  v[speed] = speedOf(velocity[0], velocity[1], velocity[2]);
  v[roll_speed] = radToDeg(velocity[3]);
  v[pitch_speed] = -radToDeg(velocity[4]);
  v[yaw_speed] = -radToDeg(velocity[5]);
  v[roll_accel] = radToDeg(accel[3]);
  v[pitch_accel] = -radToDeg(accel[4]);
  v[yaw_accel] = -radToDeg(accel[5]);
  v[rpm] = f[15];  // offset 136
  computeGravity(d);
  v[lateral_accel_g] = lateralWithGravityFromFelt(d, -accel[1]);
  v[longitu_accel_g] = accel[0];
  v[vertica_accel_g] = accel[2];
  removeGravity(d);
  return true;
}

}  // namespace vr::sources
