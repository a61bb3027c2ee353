#include "tools/gamesim/lap_script.h"

#include <cmath>

#include "tools/gamesim/script_curves.h"

namespace vr::gamesim {

namespace {

using namespace base;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979;
constexpr double kDegToRad = kPi / 180;

// Cruise at 22 m/s, power up to 50, brake back to 22 for the corner.
double speedAt(double t) {
  return 22 + 28 * smooth(t, kLapAccelStart, kLapBrakeStart) -
         28 * smooth(t, kLapBrakeStart, kLapCornerStart);
}
double forwardAccelAt(double t) {
  return 28 * smoothSlope(t, kLapAccelStart, kLapBrakeStart) -
         28 * smoothSlope(t, kLapBrakeStart, kLapCornerStart);
}
double yawRateDegAt(double t) { return 90 * smoothSlope(t, kLapCornerStart, kLapKerbStart); }
// The centripetal acceleration of the turn points to its inside, right.
double cornerAccelAt(double t) { return speedAt(t) * yawRateDegAt(t) * kDegToRad; }

double kerbTime(double t) { return t >= kLapKerbStart && t < kLapKerbEnd ? t - kLapKerbStart : -1; }

// The body's attitude: it squats under power and dives under braking
// (0.2 deg per m/s^2), leans out of the turn (0.3 deg per m/s^2), and rocks
// over the kerb.
double pitchDegAt(double t) { return 0.2 * forwardAccelAt(t); }
double rollDegAt(double t) {
  const double k = kerbTime(t);
  const double kerb = k < 0 ? 0 : kKerbRollDeg * std::sin(2 * kPi * kKerbHz / 2 * k);
  return -0.3 * cornerAccelAt(t) + kerb;
}
double headingDegAt(double lap, double t) {
  return std::fmod(10 + 90 * lap + 90 * smooth(t, kLapCornerStart, kLapKerbStart), 360.0);
}

// The first and second derivative of an angle of the lap, by central
// differences (the angles are smooth except at the kerb's edges).
template <class F>
void derivatives(F f, double t, double& rate, double& accel) {
  constexpr double h = 1e-4;
  const double a = f(t - h), b = f(t), c = f(t + h);
  rate = (c - a) / (2 * h);
  accel = (c - 2 * b + a) / (h * h);
}

}  // namespace

const char* lapPhaseAt(double t) {
  t = std::fmod(t, kLapEnd);
  if (t >= kLapBrakeStart && t < kLapCornerStart) return "braking";
  if (t >= kLapCornerStart && t < kLapKerbStart) return "corner";
  if (t >= kLapKerbStart && t < kLapKerbEnd) return "kerb";
  return "straight";
}

GameData lapAt(double time) {
  const double lap = std::floor(time / kLapEnd);
  const double t = time - lap * kLapEnd;
  GameData d;
  double* v = d.values;
  const double k = kerbTime(t);
  const double omega = 2 * kPi * kKerbHz;

  v[rpm] = 1500 + 110 * speedAt(t);
  v[longitu_speed] = speedAt(t);
  v[lateral_speed] = -0.05 * cornerAccelAt(t);  // a little slip to the outside
  v[vertica_speed] = k < 0 ? 0 : kKerbVerticalAccel / omega * (1 - std::cos(omega * k));
  // The speed over the ground is the length of the velocity, as the games
  // that send a velocity give it.
  v[speed] = std::sqrt(v[longitu_speed] * v[longitu_speed] + v[lateral_speed] * v[lateral_speed] +
                       v[vertica_speed] * v[vertica_speed]);
  v[longitu_accel] = forwardAccelAt(t);
  v[lateral_accel] = cornerAccelAt(t);
  v[vertica_accel] = k < 0 ? 0 : kKerbVerticalAccel * std::sin(omega * k);

  v[pitch_position] = pitchDegAt(t);
  v[roll_position] = rollDegAt(t);
  v[yaw_position] = headingDegAt(lap, t);
  derivatives(pitchDegAt, t, v[pitch_speed], v[pitch_accel]);
  derivatives(rollDegAt, t, v[roll_speed], v[roll_accel]);
  v[yaw_speed] = yawRateDegAt(t);
  double unused;
  derivatives(yawRateDegAt, t, v[yaw_accel], unused);

  const double th = v[pitch_position] * kDegToRad, ph = v[roll_position] * kDegToRad;
  v[longitu_gravi] = kG * std::sin(th);
  v[lateral_gravi] = kG * std::cos(th) * std::sin(ph);
  v[vertica_gravi] = kG * std::cos(th) * std::cos(ph);
  v[lateral_accel_g] = v[lateral_accel] + v[lateral_gravi];
  v[longitu_accel_g] = v[longitu_accel] + v[longitu_gravi];
  v[vertica_accel_g] = v[vertica_accel] + v[vertica_gravi];
  d.gameTime = time;
  return d;
}

}  // namespace vr::gamesim
