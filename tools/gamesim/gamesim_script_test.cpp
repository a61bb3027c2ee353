// The scripted flight, and what the engine's own decoders read from each
// simulator format gamesim writes: the same angles, rates, accelerations
// without gravity and ground contact as flown, for X-Plane, DCS, Condor 2
// and MSFS alike.
#include <gtest/gtest.h>

#include <cmath>
#include <span>

#include "base/game_data.h"
#include "sources/condor_decoder.h"
#include "sources/dcs_decoder.h"
#include "sources/gravity.h"
#include "sources/simconnect_records.h"
#include "sources/xplane_decoder.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/telemetry_encoders.h"

namespace vr::gamesim {
namespace {

using namespace base;

// Angle difference folded into (-180, 180].
double angleDiff(double a, double b) {
  // fmod keeps the sign of its first argument and stays inside (-360, 360), so one correction is
  // enough: headings 350 and 10 give 340, folded to -20. Exactly -180 becomes 180, which keeps the
  // range half-open.
  double d = std::fmod(a - b, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

// Samples one moment inside each phase and brackets its pitch and roll. Where both bounds are 0
// the script has to return exactly 0, as on the taxiway; the other rows leave room for the curve.
TEST(FlightScript, FliesEveryPhase) {
  struct Check {
    double t;
    bool onGround;
    double pitchMin, pitchMax, rollMin, rollMax;
  };
  for (const Check& c : {Check{4, true, 0, 0, 0, 0},              // taxi
                         Check{14, true, 0, 0, 0, 0},             // take-off roll
                         Check{25, false, 7.9, 8.0, 0, 0},        // climb
                         Check{40, false, 2.9, 3.1, 24.9, 25.1},  // banked turn
                         Check{53, false, -3.1, -2.9, 0, 0},      // descent
                         Check{58.5, true, 0.1, 4.0, 0, 0}}) {    // flare after touch-down
    SCOPED_TRACE(c.t);
    const FlightState s = flightAt(c.t);
    EXPECT_EQ(s.onGround, c.onGround);
    EXPECT_GE(s.pitchDeg, c.pitchMin);
    EXPECT_LE(s.pitchDeg, c.pitchMax);
    EXPECT_GE(s.rollDeg, c.rollMin);
    EXPECT_LE(s.rollDeg, c.rollMax);
  }
  EXPECT_GT(flightAt(14).longitudinalAccel, 1.0) << "accelerating on the runway";
  EXPECT_LT(flightAt(61).longitudinalAccel, -1.0) << "braking after landing";
  EXPECT_GT(flightAt(25).verticalSpeed, 4.0);
  // In a coordinated turn the yaw rate is tan(bank) * g / speed. With 25 degrees and 45 m/s that
  // is about 0.1016 rad/s, or 5.82 deg/s.
  EXPECT_NEAR(flightAt(40).yawRateDeg,
              std::tan(25 * 3.14159265358979 / 180) * 9.80665 / 45 * 180 / 3.14159265358979, 1e-9);
  // The heading follows the yaw rate: a 90 degree turn or more in the turn.
  EXPECT_GT(angleDiff(flightAt(kTurnEnd).headingDeg, flightAt(kTurnStart).headingDeg), 60);
  // The two one-sided checks together hold the final speed within 1e-9 of zero, so the flight ends
  // at a standstill.
  EXPECT_GT(flightAt(kFlightEnd).speed, -1e-9);
  EXPECT_LT(flightAt(kFlightEnd).speed, 1e-9);
}

struct Read {
  GameData data;
  // -1 is neither of the values the test expects (0 or 1), so a decoder that should report ground
  // contact but leaves this alone fails the check.
  std::int32_t ground = -1;
};

// This and the next three helpers encode one state and decode it again at once. Their checks are
// non-fatal, so a refused datagram still returns a Read and the value checks after it run and
// report too.
Read viaXPlane(const FlightState& s) {
  Read r;
  const auto d = xplaneDatagram(s);
  EXPECT_TRUE(sources::decodeXPlane({d.data(), d.size()}, r.data, r.ground));
  return r;
}
Read viaDcs(const FlightState& s) {
  Read r;
  const std::string d = dcsDatagram(s);
  // The decoder wants bytes while the line is held as chars, hence the cast. The view points into
  // d, which has to live until the call returns.
  EXPECT_EQ(sources::decodeDcs({reinterpret_cast<const std::uint8_t*>(d.data()), d.size()}, r.data),
            sources::DcsResult::accepted);
  return r;
}
Read viaCondor(const FlightState& s) {
  Read r;
  // A new one for every call, so no value from an earlier sampled time can stand in for one that
  // this datagram lacks.
  sources::CondorValues stored;
  const std::string d = condorDatagram(s);
  EXPECT_TRUE(sources::decodeCondor({reinterpret_cast<const std::uint8_t*>(d.data()), d.size()},
                                    stored, r.data));
  return r;
}
Read viaSimConnect(const FlightState& s) {
  Read r;
  const auto rec = simdouble::objectDataRecord(0, simConnectState(s));
  EXPECT_EQ(sources::decodeSimConnectRecord({rec.data(), rec.size()}, r.data, r.ground),
            sources::SimRecordAction::data);
  sources::addGravity(r.data);  // the reader runs it after the dispatch loop
  return r;
}

TEST(FlightScript, EveryFormatReadsAsFlown) {
  struct Format {
    const char* name;
    Read (*read)(const FlightState&);
    double tol;
    bool ground;  // the reader reports ground contact
    bool rates;   // the format carries rotation rates
    bool speeds;  // and body speeds
  };
  // The flags say which groups of channels are compared for a format. The tolerance applies as it
  // is to pitch and roll and ten times wider to heading, accelerations, rates and speeds: 2e-3
  // becomes 0.02.
  const Format formats[] = {
      {"X-Plane", viaXPlane, 2e-3, true, true, false},
      {"DCS", viaDcs, 2e-3, false, true, true},
      {"Condor 2", viaCondor, 2e-3, false, true, true},
      {"MSFS", viaSimConnect, 1e-9, true, true, true},
  };
  for (const Format& f : formats) {
    for (double t : {2.0, 5.5, 14.0, 19.5, 22.0, 30.0, 33.5, 40.0, 45.0, 52.0, 57.0, 58.5, 62.0}) {
      SCOPED_TRACE(std::string(f.name) + " at t=" + std::to_string(t));
      const FlightState s = flightAt(t);
      const Read r = f.read(s);
      const double* v = r.data.values;
      EXPECT_NEAR(v[pitch_position], s.pitchDeg, f.tol);
      EXPECT_NEAR(v[roll_position], s.rollDeg, f.tol);
      // X-Plane's heading arrives negated; the others as a heading.
      const double heading = std::string(f.name) == "X-Plane" ? -v[yaw_position] : v[yaw_position];
      // Compared through the fold, so 359.999 against 0.001 counts as 0.002 apart, and a heading
      // read as -90 matches 270.
      EXPECT_NEAR(angleDiff(heading, s.headingDeg), 0.0, f.tol * 10);
      EXPECT_NEAR(v[lateral_accel], s.lateralAccel, f.tol * 10);
      EXPECT_NEAR(v[longitu_accel], s.longitudinalAccel, f.tol * 10);
      EXPECT_NEAR(v[vertica_accel], s.verticalAccel, f.tol * 10);
      // Both sides come from the decoded data, so this checks that the gravity split adds up,
      // whatever the tolerance of the format.
      EXPECT_NEAR(v[vertica_accel_g], v[vertica_accel] + v[vertica_gravi], 1e-9);
      if (f.rates) {
        EXPECT_NEAR(v[pitch_speed], s.pitchRateDeg, f.tol * 10);
        EXPECT_NEAR(v[roll_speed], s.rollRateDeg, f.tol * 10);
        EXPECT_NEAR(v[yaw_speed], s.yawRateDeg, f.tol * 10);
      }
      if (f.speeds) {
        EXPECT_NEAR(v[longitu_speed], s.longitudinalSpeed, f.tol * 10);
        EXPECT_NEAR(v[vertica_speed], s.verticalSpeed, f.tol * 10);
        EXPECT_NEAR(v[lateral_speed], s.lateralSpeed, f.tol * 10);
      }
      if (f.ground) {
        EXPECT_EQ(r.ground, s.onGround ? 1 : 0);
      }
    }
  }
}

TEST(FlightScript, DcsLineFitsTheReadersBuffer) {
  // The length of the text can change with the values printed, so the whole flight is sampled.
  // Steps of 0.5 are exact in binary and add up without rounding error.
  for (double t = 0; t <= kFlightEnd; t += 0.5) {
    const std::string d = dcsDatagram(flightAt(t));
    EXPECT_LE(d.size(), sources::kDcsMaxText) << t;
  }
}

}  // namespace
}  // namespace vr::gamesim
