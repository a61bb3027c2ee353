#pragma once
// The stand-in rFactor 2's scripted vehicle, shared by the stand-in game
// host and the test that reads what the plug-in made of it: the game's
// 1,888-byte telemetry record of the player's car at a session time.
// Session 1: a right-hand corner under braking; session 2: a left-hand
// kink on the throttle, every other record of it broken (not-a-number and
// out-of-range values, a matrix that is no rotation) as a faulty game
// could send them.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vr::companions::testing {

inline constexpr std::size_t kRecordSize = 1888;

inline void putF64(std::uint8_t* r, std::size_t at, double v) { std::memcpy(r + at, &v, 8); }

// The car yawed by `heading` (rad) about the vertical, pitched by `pitch`:
// rows of the orientation matrix (local to world).
inline void putOrientation(std::uint8_t* r, double heading, double pitch) {
  const double ch = std::cos(heading), sh = std::sin(heading), cp = std::cos(pitch),
               sp = std::sin(pitch);
  // Yaw about y, then pitch about x.
  const double m[9] = {ch, sh * sp, sh * cp, 0, cp, -sp, -sh, ch * sp, ch * cp};
  for (std::size_t i = 0; i < 9; ++i) putF64(r, 232 + 8 * i, m[i]);
}

// Whether record `n` of session 2 is one of the broken ones.
inline bool broken(int session, long n) { return session == 2 && n % 2 == 1; }

inline void vehicleRecord(int session, long n, double elapsed, std::uint8_t* r) {
  std::memset(r, 0, kRecordSize);
  const std::int32_t slot = 3;
  std::memcpy(r, &slot, 4);
  putF64(r, 4, 0.02);      // delta time
  putF64(r, 12, elapsed);  // session time
  // Local axes: +x left, +y up, +z to the rear.
  struct Motion {
    double v[3], a[3], w[3], wa[3], heading, pitch;
  };
  const Motion corner{
      {0.6, 0.05, -38}, {-11.5, 0.4, 6.0}, {0.01, -0.45, 0.02}, {0.1, -0.3, 0.05}, 0.7, 0.02};
  const Motion kink{
      {-0.3, 0.0, -52}, {4.2, -0.2, -2.5}, {-0.02, 0.2, -0.01}, {-0.05, 0.2, 0.0}, -2.1, -0.03};
  const Motion& m = session == 1 ? corner : kink;
  for (int i = 0; i < 3; ++i) {
    putF64(r, 184 + 8 * i, m.v[i]);
    putF64(r, 208 + 8 * i, m.a[i]);
    putF64(r, 304 + 8 * i, m.w[i]);
    putF64(r, 328 + 8 * i, m.wa[i]);
  }
  putOrientation(r, m.heading, m.pitch);
  if (broken(session, n)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    putF64(r, 184, nan);
    putF64(r, 200, 1e300);
    putF64(r, 216, -std::numeric_limits<double>::infinity());
    putF64(r, 312, 1e6);
    putF64(r, 336, nan);
    putF64(r, 232, 3.0);  // a stretched matrix
  }
}

}  // namespace vr::companions::testing
