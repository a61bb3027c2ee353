#pragma once
// The scripted flight gamesim plays for every flight simulator: taxi,
// take-off roll and rotation, climb, a banked turn, approach and landing,
// rollout. Pure: a state for any time, the same for X-Plane, DCS, Condor 2
// and MSFS, so a test can compare what the engine read with what was flown.
namespace vr::gamesim {

// Phase boundaries, seconds from the start.
inline constexpr double kTaxiEnd = 8;
inline constexpr double kRotateStart = 18;
inline constexpr double kLiftOff = 21;
inline constexpr double kTurnStart = 32;
inline constexpr double kTurnEnd = 46;
inline constexpr double kApproachEnd = 56;
inline constexpr double kTouchDown = 58;
inline constexpr double kFlightEnd = 64;

// In the aircraft's body frame; accelerations without gravity.
struct FlightState {
  double time = 0;          // s since the start of the script
  double pitchDeg = 0;      // nose up positive
  double rollDeg = 0;       // right wing down positive
  double headingDeg = 0;    // true, 0..360
  double pitchRateDeg = 0;  // deg/s
  double rollRateDeg = 0;
  double yawRateDeg = 0;    // right turn positive
  double speed = 0;         // m/s along the flight path
  double lateralSpeed = 0;  // m/s, right positive
  double longitudinalSpeed = 0;
  double verticalSpeed = 0;  // up positive
  double lateralAccel = 0;   // m/s^2, right positive
  double longitudinalAccel = 0;
  double verticalAccel = 0;  // up positive
  bool onGround = true;
  double gearDeflection = 0;  // m of strut travel while the wheels carry weight
};

FlightState flightAt(double t);

}  // namespace vr::gamesim
