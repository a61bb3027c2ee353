#include "tools/gamesim/standard_output_encoders.h"

#include <cmath>

#include "sources/gran_turismo_decoder.h"
#include "sources/gravity.h"

namespace vr::gamesim {

namespace {

using namespace base;

constexpr double kG = 9.80665;

Datagram& next(std::vector<Datagram>& out, std::size_t size) {
  out.emplace_back(size, 0);
  return out.back();
}

struct Vec {
  double x, y, z;
};
Vec operator*(double k, Vec a) { return {k * a.x, k * a.y, k * a.z}; }
Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
void put(std::span<std::uint8_t> b, std::size_t at, Vec v) {
  putF32(b, at, v.x);
  putF32(b, at + 4, v.y);
  putF32(b, at + 8, v.z);
}

// DiRT Rally 2 standard output: the car's forward and lateral axes in the
// game's world (y up) for the lap's attitude, the velocity along them, the
// two g-forces. The engine forms the rates and the vertical acceleration
// from successive datagrams itself.
void dirtRally2Standard(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 264);
  const double h = -degToRad(v[yaw_position]), p = degToRad(v[pitch_position]),
               r = degToRad(v[roll_position]);
  const Vec forward{std::cos(p) * std::sin(h), std::sin(p), std::cos(p) * std::cos(h)};
  const Vec level{-std::cos(h), 0, std::sin(h)};  // lateral before the roll
  const Vec up0 = cross(level, forward);
  const Vec lateral = std::cos(r) * level + std::sin(r) * up0;
  const Vec up = cross(lateral, forward);
  const Vec velocity =
      v[lateral_speed] * lateral + v[longitu_speed] * forward + v[vertica_speed] * up;
  putF32(b, 0, frame / 60.0);  // run time
  putF32(b, 28, v[speed]);
  put(b, 32, velocity);
  put(b, 44, lateral);
  put(b, 56, forward);
  putF32(b, 136, -v[lateral_accel] / kG);
  putF32(b, 140, v[longitu_accel] / kG);
  putF32(b, 148, v[rpm] / 10);
  putF32(b, 252, 800.0);  // max rpm / 10
  putF32(b, 256, 90.0);   // idle rpm / 10
  putF32(b, 260, 6);      // gears
}

void f1_25(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> m = next(out, 1349);
  writeF1Header(m, 2025, 0, frame);
  constexpr std::size_t car = 29;
  putWorldVelocity(m, car + 12, c);
  putF32(m, car + 36, -v[lateral_accel] / kG);
  putF32(m, car + 40, v[longitu_accel] / kG);
  putF32(m, car + 44, -v[vertica_accel] / kG);
  putF32(m, car + 48, degToRad(wrapDeg(v[yaw_position])));
  putF32(m, car + 52, -degToRad(v[pitch_position]));  // + nose down
  putF32(m, car + 56, degToRad(v[roll_position]));
  // F1 24's 237 bytes, then chassis pitch, camber x4 and camber gain x4.
  std::span<std::uint8_t> x = next(out, 273);
  writeF1Header(x, 2025, 13, frame);
  putF32(x, 173, -degToRad(v[roll_speed]));
  putF32(x, 177, -degToRad(v[pitch_speed]));
  putF32(x, 181, -degToRad(v[yaw_speed]));
  putF32(x, 237, degToRad(v[pitch_position]));                         // chassis pitch
  for (int w = 0; w < 4; ++w) putF32(x, 241 + 4 * w, degToRad(-1.5));  // camber
}

// Forza's Dash packet while racing: the sled part in the car's frame (x
// right, y up, z forward), angles and rates turning by that frame's own
// sense (pitch about x is nose down), then dashboard fields left at 0.
void forza(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, kForzaDashLength);
  putI32(b, 0, 1);  // IsRaceOn
  putI32(b, 4, static_cast<std::int32_t>(frame * 1000ull / 60));
  putF32(b, 8, 8000);  // max rpm
  putF32(b, 12, 900);  // idle rpm
  putF32(b, 16, v[rpm]);
  put(b, 20, {v[lateral_accel], v[vertica_accel], v[longitu_accel]});
  put(b, 32, {v[lateral_speed], v[vertica_speed], v[longitu_speed]});
  put(b, 44, {-degToRad(v[pitch_speed]), degToRad(v[yaw_speed]), degToRad(v[roll_speed])});
  put(b, 56,
      {degToRad(wrapDeg(v[yaw_position])), -degToRad(v[pitch_position]),
       degToRad(v[roll_position])});
}

// Gran Turismo 7's packet, decrypted and in its longest format ('C'; the
// console cuts it to the format asked and encrypts it). The car's frame
// is +x right, +y up, -z forward: the orientation is the heading's turn
// about the world's y (clockwise seen from above, so by minus the
// heading), then pitch about x, then roll about z (by minus the roll, a
// right side down); velocity in the world, rates about the body axes. Sway
// and surge are what an accelerometer in the seat reads, heave the same
// less 1 g.
void gt7(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  namespace g7 = sources::gt7;
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, sources::kGt7LengthC);
  putI32(b, g7::kMagic, static_cast<std::int32_t>(sources::kGt7Magic));
  const double psi = -degToRad(v[yaw_position]) / 2, theta = degToRad(v[pitch_position]) / 2,
               phi = -degToRad(v[roll_position]) / 2;
  // q = qy(psi) qx(theta) qz(phi), each (axis sin, cos) of the half angle.
  const double cy = std::cos(psi), sy = std::sin(psi), cx = std::cos(theta), sx = std::sin(theta),
               cz = std::cos(phi), sz = std::sin(phi);
  const double qx = cy * sx * cz + sy * cx * sz, qy = sy * cx * cz - cy * sx * sz,
               qz = cy * cx * sz - sy * sx * cz, qw = cy * cx * cz + sy * sx * sz;
  putF32(b, g7::kOrientation, qx);
  putF32(b, g7::kOrientation + 4, qy);
  putF32(b, g7::kOrientation + 8, qz);
  putF32(b, g7::kOrientation + 12, qw);
  // The body velocity rotated into the world: v + 2w (u x v) + 2 u x (u x v).
  const Vec u{qx, qy, qz}, body{v[lateral_speed], v[vertica_speed], -v[longitu_speed]};
  const Vec t = 2.0 * cross(u, body);
  put(b, g7::kVelocity, body + qw * t + cross(u, t));
  put(b, g7::kAngularVelocity,
      {degToRad(v[pitch_speed]), -degToRad(v[yaw_speed]), -degToRad(v[roll_speed])});
  putF32(b, g7::kRpm, v[rpm]);
  putF32(b, g7::kSpeed, v[speed]);
  putI32(b, g7::kPacketId, static_cast<std::int32_t>(frame));
  b[g7::kFlags] = 0x18;  // on track, as in the recorded laps; not paused or loading
  GameData g = c;
  sources::computeGravity(g);
  putF32(b, g7::kSway, v[lateral_accel] - g.values[lateral_gravi]);
  putF32(b, g7::kSway + 4, v[vertica_accel] + g.values[vertica_gravi] - kG);
  putF32(b, g7::kSway + 8, v[longitu_accel] + g.values[longitu_gravi]);
}

}  // namespace

const RacingEncoder gt7Encoder{.datagrams = gt7,
                               .carried = kAngles | kAccels | kSpeeds | kRates | kCarSpeed};
const RacingEncoder dirtRally2StandardEncoder{.datagrams = dirtRally2Standard,
                                              .carried = kAngles | kSpeeds | kCarSpeed};
const RacingEncoder f1_25Encoder{.datagrams = f1_25,
                                 .carried = kAngles | kAccels | kRates | kSpeed};
const RacingEncoder forzaEncoder{.datagrams = forza,
                                 .carried = kAngles | kAccels | kSpeeds | kRates | kCarSpeed};

}  // namespace vr::gamesim
