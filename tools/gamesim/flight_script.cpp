#include "tools/gamesim/flight_script.h"

#include <cmath>
#include <initializer_list>
#include <utility>

#include "tools/gamesim/script_curves.h"

namespace vr::gamesim {

namespace {

constexpr double kG = 9.80665;
constexpr double kDegToRad = 3.14159265358979 / 180;

// A value that moves from level to level inside the given windows: the
// value and its time derivative.
struct Profile {
  double value = 0;
  double rate = 0;
};
Profile blend(double t, std::initializer_list<double> levels,
              std::initializer_list<std::pair<double, double>> windows) {
  Profile p;
  auto level = levels.begin();
  p.value = *level;
  for (const auto& w : windows) {
    const double from = *level;
    const double to = *++level;
    p.value += (to - from) * smooth(t, w.first, w.second);
    p.rate += (to - from) * smoothSlope(t, w.first, w.second);
  }
  return p;
}

// Taxi at 6 m/s, take-off roll to 42, climb at 45, approach slowing to 35,
// rollout to a stop.
Profile speedAt(double t) {
  return blend(t, {0, 6, 42, 45, 35, 0},
               {{0, 3},
                {kTaxiEnd, kLiftOff},
                {kLiftOff, kTurnStart},
                {kTurnEnd, kApproachEnd},
                {kTouchDown, kFlightEnd}});
}
Profile pitchAt(double t) {
  return blend(t, {0, 8, 3, -3, 4, 0},
               {{kRotateStart, kLiftOff},
                {kTurnStart - 2, kTurnStart},
                {kTurnEnd, kTurnEnd + 3},
                {kApproachEnd - 2, kTouchDown - 0.5},
                {kTouchDown, kTouchDown + 2}});
}
Profile rollAt(double t) {
  return blend(t, {0, 25, 0}, {{kTurnStart, kTurnStart + 3}, {kTurnEnd - 3, kTurnEnd}});
}
Profile climbAt(double t) {
  return blend(t, {0, 5, 0, -3, 0},
               {{kLiftOff, kLiftOff + 2},
                {kTurnStart - 2, kTurnStart},
                {kTurnEnd, kTurnEnd + 2},
                {kApproachEnd, kTouchDown}});
}

bool onGroundAt(double t) { return t < kLiftOff || t >= kTouchDown; }

// A gentle right turn off the stand while taxiing; in the air a
// coordinated turn, yaw rate = g tan(roll) / v. Degrees per second.
double yawRateAt(double t) {
  double r = 4.0 * (smooth(t, 1, 3) - smooth(t, 5, 7));
  const double v = speedAt(t).value;
  if (!onGroundAt(t) && v > 1) r += std::tan(rollAt(t).value * kDegToRad) * kG / v / kDegToRad;
  return r;
}

}  // namespace

FlightState flightAt(double t) {
  FlightState s;
  s.time = t;
  const Profile speed = speedAt(t), pitch = pitchAt(t), roll = rollAt(t), climb = climbAt(t);
  s.speed = speed.value;
  s.pitchDeg = pitch.value;
  s.rollDeg = roll.value;
  s.pitchRateDeg = pitch.rate;
  s.rollRateDeg = roll.rate;
  s.yawRateDeg = yawRateAt(t);

  // Heading from 270, the yaw rate integrated in 50 ms steps: a few
  // thousand cheap steps at most, once per datagram.
  double heading = 270;
  for (double u = 0; u < t; u += 0.05) heading += yawRateAt(u) * (u + 0.05 > t ? t - u : 0.05);
  s.headingDeg = std::fmod(std::fmod(heading, 360) + 360, 360);

  s.onGround = onGroundAt(t);
  s.gearDeflection = s.onGround ? 0.12 : 0;
  s.longitudinalSpeed = s.speed;
  s.verticalSpeed = climb.value;
  // Forward: the path acceleration. Sideways while taxiing: the turn's
  // centripetal acceleration; in a coordinated turn it is felt on the
  // vertical axis instead, with the climb's start and end.
  s.longitudinalAccel = speed.rate;
  const double centripetal = s.speed * s.yawRateDeg * kDegToRad;
  if (s.onGround) {
    s.lateralAccel = centripetal;
    s.verticalAccel = 0;
  } else {
    s.lateralAccel = 0;
    s.verticalAccel = climb.rate + centripetal * std::sin(s.rollDeg * kDegToRad);
  }
  return s;
}

}  // namespace vr::gamesim
