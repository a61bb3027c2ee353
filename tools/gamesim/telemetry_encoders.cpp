/*
 * Turns one FlightState into what each of four simulators would report: binary X-Plane records, a
 * DCS text line, Condor key=value lines and a SimConnect aircraft state. Every call builds its
 * result afresh from its argument and keeps nothing, so the functions can be called in any order.
 * They differ mainly in units, signs and gravity: withGravity feeds the first three, while the
 * SimConnect state carries the plain body accelerations.
 */
#include "tools/gamesim/telemetry_encoders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vr::gamesim {

namespace {

// Both adds gravity and divides accelerations into g, so level, unaccelerated flight comes out as
// 1 g.
constexpr double kG = 9.80665;
constexpr double kDegToRad = 3.14159265358979 / 180;

// Appends one 36-byte record: the set number, then eight floats. After the five-byte header
// records start at unaligned offsets, hence memcpy; the four sets make a datagram of 149 bytes.
void putRecord(std::vector<std::uint8_t>& b, std::int32_t set, const float (&v)[8]) {
  const std::size_t at = b.size();
  b.resize(at + 36);
  std::memcpy(&b[at], &set, 4);  // little-endian on every target we build
  std::memcpy(&b[at + 4], v, 32);
}

}  // namespace

// Level, only the vertical axis gains 9.80665; at 90 degrees of roll that moves to the lateral
// axis, and 30 degrees of pitch adds about 4.90 to the longitudinal one.
WithGravity withGravity(const FlightState& s) {
  const double th = s.pitchDeg * kDegToRad, ph = s.rollDeg * kDegToRad;
  return {s.lateralAccel + kG * std::cos(th) * std::sin(ph),
          s.longitudinalAccel + kG * std::sin(th),
          s.verticalAccel + kG * std::cos(th) * std::cos(ph)};
}

std::vector<std::uint8_t> xplaneDatagram(const FlightState& s) {
  std::vector<std::uint8_t> b = {'D', 'A', 'T', 'A', '*'};
  // Fills the slots of sets 3 and 17 for which the flight state gives no value.
  const float kNone = -999.0f;
  const float knots = static_cast<float>(s.speed * kKnotsPerMs);
  const float mph = static_cast<float>(s.speed * kMphPerMs);
  putRecord(b, 3, {knots, knots, knots, knots, kNone, mph, mph, mph});
  putRecord(b, 17,
            {static_cast<float>(s.pitchDeg), static_cast<float>(s.rollDeg),
             static_cast<float>(s.headingDeg), static_cast<float>(s.headingDeg), kNone, kNone,
             kNone, kNone});
  const auto gear = static_cast<float>(s.gearDeflection);
  putRecord(b, 66, {gear, gear, gear, 0, 0, 0, 0, 0});
  // Set 135: lateral, ten times vertical and minus longitudinal, all with
  // gravity, then the roll, pitch and minus yaw rates.
  const WithGravity a = withGravity(s);
  // Level, unaccelerated flight therefore sends 98.0665 as its second value.
  putRecord(b, 135,
            {static_cast<float>(a.lateral), static_cast<float>(a.vertical * 10),
             static_cast<float>(-a.longitudinal), static_cast<float>(s.rollRateDeg),
             static_cast<float>(s.pitchRateDeg), static_cast<float>(-s.yawRateDeg), 0, 0});
  return b;
}

std::string dcsDatagram(const FlightState& s) {
  const WithGravity a = withGravity(s);
  const double gear = s.gearDeflection;
  // Fields have no names, so position alone identifies them: the eight zeros at indices 16 to 23
  // keep the time at index 24. Accelerations are in g, angles and their rates in radians.
  const double n[25] = {a.longitudinal / kG,
                        a.lateral / kG,
                        a.vertical / kG,
                        s.lateralSpeed,
                        s.longitudinalSpeed,
                        s.verticalSpeed,
                        s.yawRateDeg * kDegToRad,
                        s.rollRateDeg * kDegToRad,
                        s.pitchRateDeg * kDegToRad,
                        s.headingDeg * kDegToRad,
                        s.rollDeg * kDegToRad,
                        s.pitchDeg * kDegToRad,
                        gear,
                        gear,
                        gear,
                        gear,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        0,
                        s.time};
  std::string out;
  // Must hold the number, its separator and the terminator; snprintf would cut the separator
  // first.
  char field[48];
  for (int i = 0; i < 25; ++i) {
    // "%.6f" always writes at least eight characters ("0.000000").
    std::snprintf(field, sizeof field, "%.6f%c", n[i], i < 24 ? ' ' : '\n');
    out += field;
  }
  return out;
}

std::string condorDatagram(const FlightState& s) {
  // Condor's yaw is the heading plus half a turn, its bank positive with
  // the left wing down; accelerations without gravity.
  struct Line {
    const char* key;
    double value;
  };
  const double pi = 3.14159265358979;
  // The fmod wraps the turned heading: 270 degrees becomes 450, sent as 90 degrees, about 1.571
  // rad. Altitude follows time alone, 800 at 60 s. Height and wheelheight stay 0.6 apart on the
  // ground and in the air.
  const Line lines[] = {
      {"time", s.time},
      {"airspeed", s.speed},
      {"altitude", 500 + 5 * s.time},
      {"vario", s.verticalSpeed},
      {"compass", s.headingDeg},
      {"yaw", std::fmod((s.headingDeg + 180) * kDegToRad, 2 * pi)},
      {"pitch", s.pitchDeg * kDegToRad},
      {"bank", -s.rollDeg * kDegToRad},
      {"ax", s.lateralAccel},
      {"ay", s.longitudinalAccel},
      {"az", s.verticalAccel},
      {"vx", s.lateralSpeed},
      {"vy", s.longitudinalSpeed},
      {"vz", s.verticalSpeed},
      {"rollrate", s.rollRateDeg * kDegToRad},
      {"pitchrate", s.pitchRateDeg * kDegToRad},
      {"yawrate", s.yawRateDeg * kDegToRad},
      {"gforce", withGravity(s).vertical / kG},
      {"height", s.onGround ? 0.6 : 50.0},
      {"wheelheight", s.onGround ? 0.0 : 49.4},
  };
  std::string out;
  char line[96];
  for (const Line& l : lines) {
    // The longest key with the longest "%.9g" value takes about 30 characters, well inside the
    // buffer.
    std::snprintf(line, sizeof line, "%s=%.9g\r\n", l.key, l.value);
    out += line;
  }
  return out;
}

simdouble::AircraftState simConnectState(const FlightState& s) {
  simdouble::AircraftState a;
  // Index order is lateral, vertical, longitudinal, and the accelerations keep their signs, unlike
  // two of the velocities below.
  a.accelBody[0] = s.lateralAccel;
  a.accelBody[1] = s.verticalAccel;
  a.accelBody[2] = s.longitudinalAccel;
  // Body X points right, Y up, Z forward; MSFS reports body velocities and
  // rotation rates with the signs the reader turns back.
  a.velocityBody[0] = -s.lateralSpeed;
  a.velocityBody[1] = -s.verticalSpeed;
  a.velocityBody[2] = s.longitudinalSpeed;
  a.rotVelocityBody[0] = -s.pitchRateDeg * kDegToRad;
  a.rotVelocityBody[1] = -s.yawRateDeg * kDegToRad;
  a.rotVelocityBody[2] = -s.rollRateDeg * kDegToRad;
  a.headingTrue = s.headingDeg * kDegToRad;
  a.bank = s.rollDeg * kDegToRad;
  a.pitch = -s.pitchDeg * kDegToRad;  // MSFS: positive nose down
  a.gearOnGround = s.onGround ? 1 : 0;
  a.simOnGround = s.onGround ? 1 : 0;
  return a;
}

}  // namespace vr::gamesim
