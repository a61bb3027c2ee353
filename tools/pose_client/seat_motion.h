#pragma once
// What a headset client makes of the rig pose block: six little-endian
// doubles at offsets 0-47, sway, surge, heave in mm (+ the seat moves
// right, forward, up) and yaw, roll, pitch in degrees (+yaw the seat turns
// left, counter-clockwise seen from above; +roll the right side goes down;
// +pitch the nose goes up), the rotation composed roll first, then pitch,
// then yaw about fixed axes, the translation read in the rotated rig
// frame. Written from those facts alone; pure, so a test checks the
// composition on its own.
#include <cstdint>
#include <cstring>

namespace vr::pose_client {

struct Pose {
  double sway = 0, surge = 0, heave = 0;  // mm
  double yaw = 0, roll = 0, pitch = 0;    // deg
};

// The first 48 bytes of the block; the caller has checked there are 48.
inline Pose decodePose(const unsigned char* p) {
  double v[6];
  for (int i = 0; i < 6; ++i) {
    std::uint64_t bits = 0;
    for (int b = 7; b >= 0; --b) bits = bits << 8 | p[8 * i + b];
    std::memcpy(&v[i], &bits, sizeof bits);
  }
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

// The seat's motion in words a rider would use, seen in a frame fixed to
// the room (x right, y forward, z up as the seat sits at rest).
struct SeatMotion {
  double right = 0, forward = 0, up = 0;  // where the seat's centre went, mm
  double turnRight = 0;                   // the nose turned clockwise seen from above, deg
  double noseUp = 0;                      // the nose rose, deg
  double leftSideDown = 0;                // the left side sank (the seat leans left), deg
};

SeatMotion seatMotion(const Pose& pose);

}  // namespace vr::pose_client
