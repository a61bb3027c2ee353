#pragma once
// The scripted lap gamesim drives for every racing game: a straight under
// power, hard braking, a 90 degree right-hander, a kerb on the exit, and a
// short straight back to the line. Pure: the engine's channels for any time
// (laps repeat; the heading keeps turning from lap to lap), in the engine's
// units and signs, so the encoders can turn them into each game's telemetry
// and a test can compare what the engine reads with what was driven.
#include "base/game_data.h"

namespace vr::gamesim {

// Phase boundaries, seconds into a lap.
inline constexpr double kLapAccelStart = 2;
inline constexpr double kLapBrakeStart = 10;
inline constexpr double kLapCornerStart = 13;
inline constexpr double kLapKerbStart = 21;
inline constexpr double kLapKerbEnd = 23;
inline constexpr double kLapEnd = 25;

// The kerb: vertical shakes of kKerbHz and a roll of half that.
inline constexpr double kKerbHz = 8;
inline constexpr double kKerbVerticalAccel = 5;  // m/s^2 peak
inline constexpr double kKerbRollDeg = 1.5;

const char* lapPhaseAt(double t);  // "straight", "braking", "corner", "kerb"

// Every channel a racing game can carry, with the game-independent
// conventions: accelerations in m/s^2 without gravity (right, forward, up
// positive), the gravity split and its sums, body speeds in m/s, heading in
// 0..360 with a right turn positive, roll right side down positive, pitch
// nose up positive, rates in deg/s and angular accelerations in deg/s^2,
// and the car's speed (m/s) and engine rpm.
base::GameData lapAt(double t);

}  // namespace vr::gamesim
