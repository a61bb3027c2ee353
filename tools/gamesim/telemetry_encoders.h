#pragma once
// The flight script in each simulator's own telemetry format, written from
// the formats the engine's readers take: X-Plane DATA datagrams (sets 3,
// 17, 66, 135), the DCS export's text line, Condor 2's key=value lines and
// the MSFS aircraft state the SimConnect double serves. Pure.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/simconnect_double/sim_channel.h"
#include "tools/gamesim/flight_script.h"

namespace vr::gamesim {

// X-Plane's data set 3 (speeds) gives values 0-3 in knots and 5-7 in mph
// (7: the true ground speed, which the engine reads as its speed channel).
inline constexpr double kKnotsPerMs = 1.943844;
inline constexpr double kMphPerMs = 2.236936;

std::vector<std::uint8_t> xplaneDatagram(const FlightState& s);
std::string dcsDatagram(const FlightState& s);
std::string condorDatagram(const FlightState& s);
simdouble::AircraftState simConnectState(const FlightState& s);

// The acceleration a simulator reports when it includes gravity, for the
// state's attitude: gravity's components added to the body accelerations.
struct WithGravity {
  double lateral, longitudinal, vertical;
};
WithGravity withGravity(const FlightState& s);

}  // namespace vr::gamesim
