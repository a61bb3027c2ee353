/*
 * Turns one rFactor 2 block into channel values. Length and time stamp are checked before a
 * channel is written, so a refused block leaves the data as it was. The orientation matrix goes
 * through a quaternion to reach yaw, roll and pitch, and the gravity split runs last, once
 * accelerations and angles are in place.
 */
#include "sources/rfactor2_decoder.h"

#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

// Rates and angles use the longer constant; the rotation accelerations the
// shorter one of decode_util.h. The two differ in the last digit only.
constexpr double kPiLong = 3.141592653589793;
double toDeg(double r) { return r / kPiLong * 180.0; }

}  // namespace

std::int32_t rfactor2Marker(std::span<const std::uint8_t> b) {
  return b.size() < 4 ? kRFactor2Invalid : static_cast<std::int32_t>(loadU32(b, 0));
}

Quaternion matrixToQuaternion(const double m[3][3]) {
  Quaternion q{};
  // For a rotation matrix t is four times w squared, so s is twice w and the other parts come from
  // differences of mirrored elements. The identity gives t = 4, s = 2, w = 1 and x = y = z = 0.
  const double t = m[0][0] + m[1][1] + m[2][2] + 1;
  if (t > 0.0625) {
    const double s = std::sqrt(t);
    q.w = s / 2;
    q.x = (m[2][1] - m[1][2]) * 0.5 / s;
    q.y = (m[0][2] - m[2][0]) * 0.5 / s;
    q.z = (m[1][0] - m[0][1]) * 0.5 / s;
  } else if (m[1][1] < m[0][0] && m[0][0] > m[2][2]) {
    // Near a half turn w approaches 0 and dividing by it would lose precision, so the largest
    // diagonal element picks the divisor: diag(1, -1, -1) has t = 0 and gives s = 2, x = 1, the
    // rest 0.
    const double s = std::sqrt(m[0][0] + 1 - m[1][1] - m[2][2]);
    q.x = s / 2;
    q.y = (m[1][0] + m[0][1]) * 0.5 / s;
    q.z = (m[2][0] + m[0][2]) * 0.5 / s;
    q.w = (m[2][1] - m[1][2]) * 0.5 / s;
  } else if (m[1][1] > m[2][2]) {
    const double s = std::sqrt(m[1][1] + 1 - m[0][0] - m[2][2]);
    q.y = s / 2;
    q.z = (m[2][1] + m[1][2]) * 0.5 / s;
    q.x = (m[1][0] + m[0][1]) * 0.5 / s;
    q.w = (m[0][2] - m[2][0]) * 0.5 / s;
  } else {
    const double s = std::sqrt(m[2][2] + 1 - m[0][0] - m[1][1]);
    q.z = s / 2;
    q.y = (m[2][1] + m[1][2]) * 0.5 / s;
    q.x = (m[0][2] + m[2][0]) * 0.5 / s;
    q.w = (m[1][0] - m[0][1]) * 0.5 / s;
  }
  return q;
}

bool decodeRFactor2(std::span<const std::uint8_t> b, GameData& data, double& lastTimeStamp) {
  if (b.size() < kRFactor2Size) return false;
  const auto f64 = [&](std::size_t at) { return loadF64(b, at); };
  const double stamp = f64(12);
  if (!(stamp > lastTimeStamp)) return false;
  lastTimeStamp = stamp;
  double* v = data.values;
  // The block's x and z are negated for the channels, y keeps its sign.
  v[lateral_accel] = -f64(208);
  v[vertica_accel] = f64(216);
  v[longitu_accel] = -f64(224);
  v[lateral_speed] = -f64(184);
  v[vertica_speed] = f64(192);
  v[longitu_speed] = -f64(200);
  v[speed] = speedOf(f64(184), f64(192), f64(200));
  v[pitch_speed] = toDeg(f64(304));
  v[yaw_speed] = toDeg(-f64(312));
  v[roll_speed] = toDeg(f64(320));
  v[pitch_accel] = radToDeg(f64(328));
  v[yaw_accel] = radToDeg(-f64(336));
  v[roll_accel] = radToDeg(f64(344));

  double m[3][3];
  // Stored row by row: m[0][0] at 232, m[1][0] at 256, m[2][2] at 296.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[r][c] = f64(232 + 8 * static_cast<std::size_t>(3 * r + c));
  const Quaternion q = matrixToQuaternion(m);
  // With w = y = 0.7071 and x = z = 0, atan2 gets (1, 0), which is 90 degrees, and yaw becomes
  // -90.
  v[yaw_position] =
      -toDeg(std::atan2(2 * (q.y * q.w - q.x * q.z), 1 - 2 * (q.y * q.y + q.z * q.z)));
  v[roll_position] = toDeg(std::asin(2 * (q.x * q.y + q.w * q.z)));
  v[pitch_position] =
      toDeg(std::atan2(2 * (q.w * q.x - q.y * q.z), 1 - 2 * (q.x * q.x + q.z * q.z)));
  addGravity(data);
  return true;
}

}  // namespace vr::sources
