#include "sources/nolimits2_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

constexpr double kRadToDeg = 57.29577951308232;
constexpr double kPi = 3.141592653589793;
constexpr double kMaxStep = 0.7853981633974483;  // 45 degrees between two frames
constexpr double kMinStep = 0.00001;
constexpr double kAssumedFrame = 0.01;  // s; the rotation is taken as 10 ms

std::uint32_t beU32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) << 24 | static_cast<std::uint32_t>(b[at + 1]) << 16 |
         static_cast<std::uint32_t>(b[at + 2]) << 8 | static_cast<std::uint32_t>(b[at + 3]);
}

double beF32(std::span<const std::uint8_t> b, std::size_t at) {
  const std::uint32_t u = beU32(b, at);
  float f;
  std::memcpy(&f, &u, sizeof f);
  return static_cast<double>(f);
}

Nl2Quaternion mul(const Nl2Quaternion& a, const Nl2Quaternion& b) {
  return {
      a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
      a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Nl2Quaternion conj(const Nl2Quaternion& q) { return {q.w, -q.x, -q.y, -q.z}; }

double norm(const Nl2Quaternion& q) {
  return std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
}

Nl2Quaternion scaled(const Nl2Quaternion& q, double s) {
  return {q.w * s, q.x * s, q.y * s, q.z * s};
}

// The orientation's angles in radians, the turns about the park's x, y
// (up) and z axes: pitch, heading and roll. Float rounding can carry a
// unit quaternion's asin argument just past 1 near the vertical; held to
// the range it stays a number.
struct Angles {
  double pitch, yaw, roll;
};
Angles anglesOf(const Nl2Quaternion& q) {
  return {std::atan2(2.0 * (q.x * q.w - q.y * q.z), 1.0 - 2.0 * (q.x * q.x + q.z * q.z)),
          std::atan2(2.0 * (q.y * q.w - q.z * q.x), 1.0 - 2.0 * (q.y * q.y + q.z * q.z)),
          std::asin(std::clamp(2.0 * (q.w * q.z + q.x * q.y), -1.0, 1.0))};
}

// The rotation from the previous orientation to the current one, as
// filtered rates. The angle goes to fr_lft_susp_pos (radians). Before the
// first frame there is no previous orientation (all zero); that angle, and
// the one of a quaternion without length or with NaN parts, is not a
// number: it is written as 0 and, like a step of almost nothing, keeps the
// rates, which would otherwise stay NaN for good.
//
// Each rate is the change of its own angle (pitch, heading, roll) over
// the step, so it has the sign of that angle's derivative whatever the
// car's attitude: the turn's axis in the park's frame does not (on a
// banked or climbing track a heading change shows on all three of its
// components). An angle stepping more than 45 degrees (the heading and
// pitch flip when the car passes the vertical) keeps its rate.
void updateRates(const Nl2Quaternion& previous, const Nl2Quaternion& current, Nl2Motion& m,
                 double* v) {
  const Nl2Quaternion p = scaled(previous, 1.0 / norm(previous));
  const double p2 = p.w * p.w + p.x * p.x + p.y * p.y + p.z * p.z;
  const Nl2Quaternion pInverse = scaled(conj(p), 1.0 / p2);
  const Nl2Quaternion c = scaled(current, 1.0 / norm(current));
  const Nl2Quaternion d = mul(c, pInverse);
  const double n = norm(d);
  const double wd = std::clamp(d.w / n, -1.0, 1.0);
  const double a = 2.0 * std::acos(wd);
  if (!std::isfinite(a)) {
    v[fr_lft_susp_pos] = 0;
    return;
  }
  v[fr_lft_susp_pos] = a;
  // q and -q are the same orientation, and the game's quaternion changes
  // sign now and then (the recorded ride, row 1137); the turn is then
  // 2 pi less the angle.
  const double turn = std::min(a, 2 * kPi - a);
  if (turn > kMaxStep || turn < kMinStep) return;
  // The angles as the channels carry them (of the quaternion as sent).
  const Angles before = anglesOf(previous), now = anglesOf(current);
  const double change[3] = {now.pitch - before.pitch, now.yaw - before.yaw, now.roll - before.roll};
  for (int i = 0; i < 3; ++i) {
    double step = change[i];
    if (step > kPi) step -= 2 * kPi;
    if (step < -kPi) step += 2 * kPi;
    if (!std::isfinite(step) || std::fabs(step) > kMaxStep) continue;
    const double raw = step / kAssumedFrame;
    m.rate[i] = ((raw - m.rate[i]) * 0.99 + m.rate[i]) * 0.98;
  }
}

// Speeds from the accelerations without gravity: a smoothed acceleration
// integrated with a slow leak, snapped to rest after 51 quiet frames. The
// filter and the stored speed live as long as the engine, so an
// acceleration that is not a number (NaN in the reply's g-forces or
// quaternion) is left out: it would stay in them for good. That axis keeps
// its speed for the frame.
void updateSpeeds(Nl2Motion& m, double dt, double* v) {
  const int accel[3] = {lateral_accel, longitu_accel, vertica_accel};
  const int speedSlot[3] = {lateral_speed, longitu_speed, vertica_speed};
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(v[accel[i]])) continue;
    m.filteredAccel[i] += (v[accel[i]] - m.filteredAccel[i]) * 0.1;
    v[speedSlot[i]] = m.filteredAccel[i] * dt + m.storedSpeed[i];
    m.storedSpeed[i] = v[speedSlot[i]] * 0.999;
    m.quietCount[i] = std::fabs(m.filteredAccel[i]) < 0.2 ? m.quietCount[i] + 1 : 0;
    if (m.quietCount[i] > 50 && std::fabs(m.storedSpeed[i]) < 0.1) {
      m.storedSpeed[i] = 0;
      v[speedSlot[i]] = 0;
    }
  }
}

}  // namespace

bool isNl2Telemetry(std::span<const std::uint8_t> r) {
  return r.size() >= kNl2TelemetryLength && r[0] == 'N' &&
         (static_cast<unsigned>(r[1]) << 8 | r[2]) == kNl2TypeTelemetry &&
         r[kNl2TelemetryLength - 1] == 'L';
}

bool decodeNl2Reply(std::span<const std::uint8_t> r, Nl2Motion& m, GameData& data) {
  if (!isNl2Telemetry(r)) return false;
  const auto state = static_cast<std::int32_t>(beU32(r, 9));
  const auto frame = static_cast<std::int32_t>(beU32(r, 13));
  if (state == 0 || frame == m.lastFrame) return false;
  m.lastFrame = frame;

  double* v = data.values;
  v[ldg_gear] = frame;
  v[speed] = beF32(r, 41);

  const Nl2Quaternion q{beF32(r, 69), beF32(r, 57), beF32(r, 61), beF32(r, 65)};
  const Angles angles = anglesOf(q);
  v[roll_position] = kRadToDeg * angles.roll;
  v[pitch_position] = kRadToDeg * angles.pitch;
  v[yaw_position] = kRadToDeg * angles.yaw;

  updateRates(m.previous, q, m, v);
  v[pitch_speed] = kRadToDeg * m.rate[0];
  v[yaw_speed] = kRadToDeg * m.rate[1];
  v[roll_speed] = kRadToDeg * m.rate[2];
  m.previous = q;

  v[lateral_accel_g] = -kGravity * beF32(r, 73);
  v[longitu_accel_g] = kGravity * beF32(r, 81);
  v[vertica_accel_g] = kGravity * beF32(r, 77);

  // Gravity in the car's frame. The park's world has y up and the
  // quaternion turns the car into the world, so the world's gravity comes
  // into the car with q* (0, 0, g, 0) q. The g-force frame is the car's
  // with x and z reversed, and g-force x feeds lateral negated, z
  // longitudinal, y vertical; the same mapping on the gravity vector gives
  // lateral = x, longitudinal = -z, vertical = y. On a straight lift hill
  // the measured g-forces are then gravity alone, as they must be.
  const Nl2Quaternion g = mul(mul(conj(q), Nl2Quaternion{0, 0, kGravity, 0}), q);
  v[lateral_gravi] = g.x;
  v[longitu_gravi] = -g.z;
  v[vertica_gravi] = g.y;
  v[lateral_accel] = v[lateral_accel_g] - v[lateral_gravi];
  v[longitu_accel] = v[longitu_accel_g] - v[longitu_gravi];
  v[vertica_accel] = v[vertica_accel_g] - v[vertica_gravi];

  updateSpeeds(m, data.timeFrame / 1000.0, v);
  return true;
}

}  // namespace vr::sources
