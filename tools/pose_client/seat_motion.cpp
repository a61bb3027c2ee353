#include "tools/pose_client/seat_motion.h"

#include <cmath>

namespace vr::pose_client {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegToRad = kPi / 180.0;
constexpr double kRadToDeg = 180.0 / kPi;

struct Matrix {
  double m[3][3];
  Matrix operator*(const Matrix& o) const {
    Matrix r{};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        for (int k = 0; k < 3; ++k) r.m[i][j] += m[i][k] * o.m[k][j];
    return r;
  }
  void apply(const double (&v)[3], double (&out)[3]) const {
    for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
  }
};

// Right-handed rotations about the room's axes (x right, y forward, z up):
// +yaw about z turns the nose to the left, +roll about y lowers the right
// side, +pitch about x raises the nose, as the block's signs say.
Matrix aboutX(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
}
Matrix aboutY(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}};
}
Matrix aboutZ(double a) {
  const double c = std::cos(a), s = std::sin(a);
  return {{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

double asinClamped(double x) { return std::asin(x > 1 ? 1 : x < -1 ? -1 : x); }

}  // namespace

SeatMotion seatMotion(const Pose& p) {
  // Roll first, then pitch, then yaw, each about a fixed axis.
  const Matrix r =
      aboutZ(p.yaw * kDegToRad) * aboutX(p.pitch * kDegToRad) * aboutY(p.roll * kDegToRad);
  SeatMotion s;
  double moved[3];
  r.apply({p.sway, p.surge, p.heave}, moved);  // the translation in the rotated rig frame
  s.right = moved[0];
  s.forward = moved[1];
  s.up = moved[2];
  double nose[3], rightSide[3];
  r.apply({0, 1, 0}, nose);
  r.apply({1, 0, 0}, rightSide);
  s.turnRight = std::atan2(nose[0], nose[1]) * kRadToDeg;
  s.noseUp = asinClamped(nose[2]) * kRadToDeg;
  s.leftSideDown = asinClamped(rightSide[2]) * kRadToDeg;
  return s;
}

}  // namespace vr::pose_client
