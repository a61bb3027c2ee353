/*
 * Decodes one WRC datagram into the channels of a game record. decodeWrc stores velocities and
 * accelerations, has wrcAngles turn the direction vectors into angles, and differences those
 * against the previous record for the rates. The caller must update d.timeFrame first, since the
 * rates are divided by a step taken from it.
 */
#include "sources/wrc_decoder.h"

#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

// WRC's own conversion uses the full double value of pi.
constexpr double kWrcPi = 3.141592653589793;
double wrcDeg(float rad) { return static_cast<double>(rad) / kWrcPi * 180.0; }

}  // namespace

WrcAngles wrcAngles(std::span<const std::uint8_t> b) {
  const auto unit = [&](std::size_t at, float(&u)[3]) {
    const float x = loadF32(b, at), y = loadF32(b, at + 4), z = loadF32(b, at + 8);
    const float len = std::sqrt(x * x + y * y + z * z);
    u[0] = x / len;
    u[1] = y / len;
    u[2] = z / len;
  };
  float bv[3], cv[3], fv[3];
  unit(wrc::kDirectionB, bv);
  unit(wrc::kDirectionC, cv);
  unit(wrc::kDirectionF, fv);
  const float pitch = std::asin(-fv[0]);
  float roll, yaw;
  if (std::cos(pitch) != 0.0f) {
    roll = std::atan2(fv[1], fv[2]);
    yaw = std::atan2(bv[0], cv[0]);
  } else {
    roll = std::atan2(bv[2], bv[1]);
    yaw = 0.0f;
  }
  // With F at (0, 1, 0), atan2(1, 0) is 90 degrees, so the offset makes that roll 0.
  return {-wrcDeg(yaw), wrcDeg(roll) - 90.0, wrcDeg(pitch)};
}

bool decodeWrc(std::span<const std::uint8_t> b, GameData& d, GameData& previous) {
  if (b.size() < kWrcMinLength) return false;
  double* v = d.values;
  v[lateral_speed] = f32(b, wrc::kVelocity);
  v[longitu_speed] = f32(b, wrc::kVelocity + 4);
  v[vertica_speed] = f32(b, wrc::kVelocity + 8);
  v[speed] = speedOf(v[lateral_speed], v[longitu_speed], v[vertica_speed]);
  // Longitudinal comes first here, unlike the velocities, where lateral does.
  v[longitu_accel] = f32(b, wrc::kAcceleration);
  v[lateral_accel] = f32(b, wrc::kAcceleration + 4);
  v[vertica_accel] = f32(b, wrc::kAcceleration + 8);
  const WrcAngles a = wrcAngles(b);
  v[roll_position] = a.roll;
  v[pitch_position] = a.pitch;
  v[yaw_position] = a.yaw;
  // A long gap (a pause, a reconnection) would flatten the rates; it counts
  // as one 20 ms step instead.
  const double dt = d.timeFrame / 1000.0;
  // A 25 ms frame divides by 0.025, a 500 ms one by 0.02.
  const double step = dt > 0.03 ? 0.02 : dt;
  const double* p = previous.values;
  // Yaw going from 179 to -179 differs by -358 for a turn of 2 degrees, hence the wrap.
  v[yaw_speed] = wrapDegrees(v[yaw_position] - p[yaw_position]) / step;
  v[roll_speed] = wrapDegrees(v[roll_position] - p[roll_position]) / step;
  v[pitch_speed] = wrapDegrees(v[pitch_position] - p[pitch_position]) / step;
  // Saved only after the rates, which would otherwise compare the record with itself.
  previous = d;
  addGravity(d);
  return true;
}

}  // namespace vr::sources
