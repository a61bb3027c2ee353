#include "sources/dirt_rally2_standard_decoder.h"

#include <algorithm>
#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;
namespace off = dr2_standard;

struct Vec {
  double x, y, z;
};

Vec vec(std::span<const std::uint8_t> b, std::size_t at) {
  return {f32(b, at), f32(b, at + 4), f32(b, at + 8)};
}

double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

Dr2Attitude dirtRally2Attitude(std::span<const std::uint8_t> b) {
  const Vec lateral = vec(b, off::kRollVector);
  const Vec forward = vec(b, off::kPitchVector);
  const Vec up = cross(lateral, forward);
  Dr2Attitude a;
  // The vectors arrive as unit vectors in floats; a y a hair past 1 must not
  // make asin NaN.
  a.pitch = radToDeg(std::asin(std::clamp(forward.y, -1.0, 1.0)));
  a.roll = radToDeg(std::atan2(lateral.y, up.y));
  a.yaw = -radToDeg(std::atan2(forward.x, forward.z));
  a.up[0] = up.x;
  a.up[1] = up.y;
  a.up[2] = up.z;
  return a;
}

bool decodeDirtRally2Standard(std::span<const std::uint8_t> b, GameData& d, GameData& previous) {
  if (b.size() != kDirtRally2StandardLength) return false;
  double* v = d.values;
  const Dr2Attitude a = dirtRally2Attitude(b);
  const Vec velocity = vec(b, off::kVelocity);
  const Vec lateral = vec(b, off::kRollVector);
  const Vec forward = vec(b, off::kPitchVector);
  const Vec up = {a.up[0], a.up[1], a.up[2]};

  v[lateral_speed] = dot(velocity, lateral);
  v[longitu_speed] = dot(velocity, forward);
  v[vertica_speed] = dot(velocity, up);
  v[lateral_accel] = -kGravity * f32(b, off::kGForceLateral);
  v[longitu_accel] = kGravity * f32(b, off::kGForceLongitudinal);
  v[roll_position] = a.roll;
  v[pitch_position] = a.pitch;
  v[yaw_position] = a.yaw;

  // Rates as the WRC reader forms them: a step longer than 30 ms counts as
  // 20 ms. Past a real gap there is no previous update to difference
  // against, and a jump of the whole angle would be felt: 0 instead.
  const double dt = d.timeFrame / 1000.0;
  const double* p = previous.values;
  if (dt > 0 && dt <= kDr2RateGapSeconds) {
    const double step = dt > 0.03 ? 0.02 : dt;
    v[yaw_speed] = wrapDegrees(v[yaw_position] - p[yaw_position]) / step;
    v[roll_speed] = wrapDegrees(v[roll_position] - p[roll_position]) / step;
    v[pitch_speed] = wrapDegrees(v[pitch_position] - p[pitch_position]) / step;
    v[vertica_accel] = (v[vertica_speed] - p[vertica_speed]) / step;
  } else {
    v[yaw_speed] = v[roll_speed] = v[pitch_speed] = 0;
    v[vertica_accel] = 0;
  }

  v[speed] = f32(b, off::kSpeed);
  v[rpm] = 10.0 * f32(b, off::kRpmTenths);
  v[re_lft_susp_pos] = f32(b, off::kSuspension);
  v[re_rgt_susp_pos] = f32(b, off::kSuspension + 4);
  v[fr_lft_susp_pos] = f32(b, off::kSuspension + 8);
  v[fr_rgt_susp_pos] = f32(b, off::kSuspension + 12);

  const double clock = f32(b, off::kRunTime);
  d.gameTimeStep = (clock - d.gameTime) * 1000.0;
  d.gameTime = clock;

  previous = d;
  addGravity(d);
  return true;
}

}  // namespace vr::sources
