// The UDP racing games: DiRT Rally 2, F1 23/24 (motion and extended motion
// packets), WRC, BeamNG, Live for Speed, Richard Burns Rally's plug-in and
// IL-2's motion-device output, each datagram laid out as the game sends it
// and as the engine's readers take it.
#include <cmath>
#include <cstring>

#include "tools/gamesim/racing_encoders.h"

namespace vr::gamesim {

namespace {

using namespace base;

constexpr double kG = 9.80665;
// DiRT and F1 use the shorter constant for their rad->deg; F1 and DiRT
// values are floats anyway, so the difference is below their precision.
double rad(double deg) { return degToRad(deg); }

Datagram& next(std::vector<Datagram>& out, std::size_t size) {
  out.emplace_back(size, 0);
  return out.back();
}

}  // namespace

// The car's velocity in a world frame with y up, the heading left out:
// the engine takes only its length.
void putWorldVelocity(std::span<std::uint8_t> b, std::size_t at, const GameData& c) {
  putF32(b, at, c.values[lateral_speed]);
  putF32(b, at + 4, c.values[vertica_speed]);
  putF32(b, at + 8, c.values[longitu_speed]);
}

namespace {

void dirtRally2(const GameData& c, std::uint32_t, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 96);
  putF32(b, 24, -v[lateral_accel] / kG);
  putF32(b, 28, v[longitu_accel] / kG);
  putF32(b, 32, v[vertica_accel] / kG);
  putF32(b, 48, rad(v[pitch_position]));
  putF32(b, 52, rad(v[pitch_speed]));
  putF32(b, 56, rad(v[pitch_accel]));
  putF32(b, 60, rad(v[roll_position]));
  putF32(b, 64, rad(v[roll_speed]));
  putF32(b, 68, rad(v[roll_accel]));
  // The game's yaw is a quarter turn ahead of the heading.
  putF32(b, 84, rad(wrapDeg(v[yaw_position] + 90)));
  putF32(b, 88, rad(v[yaw_speed]));
  putF32(b, 92, rad(v[yaw_accel]));
}

void f1(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> m = next(out, 1349);
  writeF1Header(m, 2024, 0, frame);
  constexpr std::size_t car = 29;  // the player's record
  putWorldVelocity(m, car + 12, c);
  putF32(m, car + 36, -v[lateral_accel] / kG);
  putF32(m, car + 40, v[longitu_accel] / kG);
  putF32(m, car + 44, -v[vertica_accel] / kG);
  putF32(m, car + 48, rad(wrapDeg(v[yaw_position])));
  putF32(m, car + 52, -rad(v[pitch_position]));  // the game's pitch is + nose down
  putF32(m, car + 56, rad(v[roll_position]));
  std::span<std::uint8_t> x = next(out, 237);  // F1 24's extended motion
  writeF1Header(x, 2024, 13, frame);
  putF32(x, 173, -rad(v[roll_speed]));
  putF32(x, 177, -rad(v[pitch_speed]));
  putF32(x, 181, -rad(v[yaw_speed]));
}

// WRC's three direction vectors are the rows of the body's rotation
// (yaw about z, then pitch, then roll) for the game's own angles: yaw
// against the heading and roll a quarter turn off.
void wrc(const GameData& c, std::uint32_t, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 237);
  putF32(b, 61, v[lateral_speed]);
  putF32(b, 65, v[longitu_speed]);
  putF32(b, 69, v[vertica_speed]);
  putF32(b, 73, v[longitu_accel]);
  putF32(b, 77, v[lateral_accel]);
  putF32(b, 81, v[vertica_accel]);
  const double y = rad(-wrapDeg(v[yaw_position])), p = rad(v[pitch_position]),
               r = rad(v[roll_position] + 90);
  const double cy = std::cos(y), sy = std::sin(y), cp = std::cos(p), sp = std::sin(p),
               cr = std::cos(r), sr = std::sin(r);
  const double row0[3] = {cy * cp, cy * sp * sr - sy * cr, cy * sp * cr + sy * sr};
  const double row1[3] = {sy * cp, sy * sp * sr + cy * cr, sy * sp * cr - cy * sr};
  const double row2[3] = {-sp, cp * sr, cp * cr};
  for (int i = 0; i < 3; ++i) {
    putF32(b, 85 + 4 * i, row1[i]);   // B
    putF32(b, 97 + 4 * i, row0[i]);   // C
    putF32(b, 109 + 4 * i, row2[i]);  // F
  }
}

void beamNg(const GameData& c, std::uint32_t, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 88);
  std::memcpy(b.data(), "BNG1", 4);
  putF32(b, 16, -v[lateral_speed]);
  putF32(b, 20, -v[longitu_speed]);
  putF32(b, 24, -v[vertica_speed]);
  putF32(b, 28, -v[lateral_accel]);
  putF32(b, 32, -v[longitu_accel]);
  putF32(b, 36, -v[vertica_accel]);
  putF32(b, 52, rad(v[roll_position]));
  putF32(b, 56, rad(v[pitch_position]));
  putF32(b, 60, -rad(wrapDeg(v[yaw_position])));
  putF32(b, 64, rad(v[roll_speed]));
  putF32(b, 68, rad(v[pitch_speed]));
  putF32(b, 72, -rad(v[yaw_speed]));
  putF32(b, 76, rad(v[roll_accel]));
  putF32(b, 80, rad(v[pitch_accel]));
  putF32(b, 84, -rad(v[yaw_accel]));
}

void lfs(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 280);
  std::memcpy(b.data(), "LFST", 4);
  putI32(b, 4, static_cast<std::int32_t>(frame * 1000 / 60));  // time in ms
  // angular velocity about x right, y forward, z up: pitch, roll, yaw
  putF32(b, 12, rad(v[pitch_speed]));
  putF32(b, 16, rad(v[roll_speed]));
  putF32(b, 20, rad(v[yaw_speed]));
  putF32(b, 24, rad(wrapDeg(v[yaw_position])));
  putF32(b, 28, rad(v[pitch_position]));
  putF32(b, 32, rad(v[roll_position]));
  putF32(b, 36, v[lateral_accel]);
  putF32(b, 40, v[longitu_accel]);
  putF32(b, 44, v[vertica_accel]);
  putF32(b, 48, v[lateral_speed]);  // world velocity, x right and y forward at heading 0
  putF32(b, 52, v[longitu_speed]);
  putF32(b, 56, v[vertica_speed]);
}

// IL-2's motion-device packet: its body frame is x forward, y up, z right,
// rotations right-handed about those axes (yaw and spin y nose left), and
// the accelerations what an accelerometer feels, gravity included.
void il2(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 44);
  putI32(b, 0, 0x494C0100);
  putI32(b, 4, static_cast<std::int32_t>(frame));
  putF32(b, 8, -rad(wrapDeg(v[yaw_position])));
  putF32(b, 12, rad(v[pitch_position]));
  putF32(b, 16, rad(v[roll_position]));
  putF32(b, 20, rad(v[roll_speed]));
  putF32(b, 24, -rad(v[yaw_speed]));
  putF32(b, 28, rad(v[pitch_speed]));
  putF32(b, 32, v[longitu_accel_g]);
  putF32(b, 36, v[vertica_accel_g]);
  // Felt to the right: the car's own acceleration less gravity's part.
  putF32(b, 40, v[lateral_accel] - v[lateral_gravi]);
}

// Richard Burns Rally's plug-in datagram: x forward, y left, z up, rotations
// right-handed (roll right side down, pitch nose down, yaw left), felt
// accelerations in m/s^2, the speed in km/h.
void rbr(const GameData& c, std::uint32_t frame, std::vector<Datagram>& out) {
  const double* v = c.values;
  std::span<std::uint8_t> b = next(out, 664);
  putI32(b, 0, static_cast<std::int32_t>(frame + 1));  // total steps
  putI32(b, 44, 3);                                    // gear
  putF32(b, 60, 3.6 * v[speed]);
  putF32(b, 76, rad(v[roll_position]));
  putF32(b, 80, -rad(v[pitch_position]));
  putF32(b, 84, -rad(wrapDeg(v[yaw_position])));
  const double velocities[6] = {v[longitu_speed],   -v[lateral_speed],    v[vertica_speed],
                                rad(v[roll_speed]), -rad(v[pitch_speed]), -rad(v[yaw_speed])};
  const double accelerations[6] = {v[longitu_accel_g],   v[lateral_gravi] - v[lateral_accel],
                                   v[vertica_accel_g],   rad(v[roll_accel]),
                                   -rad(v[pitch_accel]), -rad(v[yaw_accel])};
  for (std::size_t i = 0; i < 6; ++i) {
    putF32(b, 88 + 4 * i, velocities[i]);
    putF32(b, 112 + 4 * i, accelerations[i]);
  }
  putF32(b, 136, v[rpm]);
}

}  // namespace

void writeF1Header(std::span<std::uint8_t> b, std::uint16_t format, std::uint8_t packetId,
                   std::uint32_t frame) {
  b[0] = format & 0xff;
  b[1] = format >> 8;
  b[2] = static_cast<std::uint8_t>(format - 2000);  // game year
  b[3] = 1;                                         // version 1.0
  b[5] = 1;                                         // packet version
  b[6] = packetId;
  putF32(b, 15, frame / 60.0);  // session time
  putI32(b, 19, static_cast<std::int32_t>(frame));
  putI32(b, 23, static_cast<std::int32_t>(frame));
  b[27] = 0;    // player car index
  b[28] = 255;  // no second player
}

void putF32(std::span<std::uint8_t> b, std::size_t at, double value) {
  const float f = static_cast<float>(value);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void putF64(std::span<std::uint8_t> b, std::size_t at, double value) {
  std::uint64_t u;
  std::memcpy(&u, &value, 8);
  for (int i = 0; i < 8; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
void putI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
double wrapDeg(double deg) {
  double d = std::fmod(deg, 360.0);
  if (d > 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

const RacingEncoder dirtRally2Encoder{.datagrams = dirtRally2,
                                      .carried = kAngles | kAccels | kRates | kAngularAccels};
const RacingEncoder f1Encoder{.datagrams = f1, .carried = kAngles | kAccels | kRates | kSpeed};
// WRC's rates are the engine's own differences of the angles.
const RacingEncoder wrcEncoder{.datagrams = wrc, .carried = kAngles | kAccels | kSpeeds | kSpeed};
const RacingEncoder beamNgEncoder{
    .datagrams = beamNg, .carried = kAngles | kAccels | kSpeeds | kRates | kAngularAccels | kSpeed};
const RacingEncoder lfsEncoder{.datagrams = lfs, .carried = kAngles | kAccels | kRates | kSpeed};
// A flight simulator playing the lap: its output has no speed.
const RacingEncoder il2Encoder{.datagrams = il2, .carried = kAngles | kAccelsWithG | kRates};
const RacingEncoder rbrEncoder{
    .datagrams = rbr,
    .carried = kAngles | kAccelsWithG | kSpeeds | kRates | kAngularAccels | kCarSpeed};

}  // namespace vr::gamesim
