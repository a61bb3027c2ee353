#include "sources/racing_udp_decoders.h"

#include <cmath>
#include <cstring>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

double f32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<double>(loadF32(b, at));
}

bool startsWith(std::span<const std::uint8_t> b, const char (&tag)[5]) {
  return b.size() >= 4 && std::memcmp(b.data(), tag, 4) == 0;
}

// WRC's own conversion uses the full double value of pi.
constexpr double kWrcPi = 3.141592653589793;
double wrcDeg(float rad) { return static_cast<double>(rad) / kWrcPi * 180.0; }

double wrapDegrees(double d) {
  // The angles come from asin/atan2 (a few hundred degrees at most), so the
  // loops run once or twice; a NaN leaves both at once.
  while (d > 180.0) d -= 360.0;
  while (d < -180.0) d += 360.0;
  return d;
}

}  // namespace

bool decodeDirtRally2(std::span<const std::uint8_t> b, GameData& d) {
  double* v = d.values;
  const bool full = b.size() == kDirtRally2Length;
  if (full) {
    v[lateral_accel] = -kGravity * f32(b, 24);
    v[longitu_accel] = kGravity * f32(b, 28);
    v[vertica_accel] = kGravity * f32(b, 32);
    v[lateral_speed] = 0;
    v[longitu_speed] = 0;
    v[vertica_speed] = 0;
    v[pitch_position] = radToDeg(f32(b, 48));
    v[pitch_speed] = radToDeg(f32(b, 52));
    v[pitch_accel] = radToDeg(f32(b, 56));
    v[roll_position] = radToDeg(f32(b, 60));
    v[roll_speed] = radToDeg(f32(b, 64));
    v[roll_accel] = radToDeg(f32(b, 68));
    v[yaw_position] = radToDeg(f32(b, 84)) - 90.0;
    v[yaw_speed] = radToDeg(f32(b, 88));
    v[yaw_accel] = radToDeg(f32(b, 92));
    // The datagram carries no clock: the step runs from the last clock
    // value to zero, and the clock stays at zero.
    d.gameTimeStep = -d.gameTime * 1000.0;
    d.gameTime = 0;
  }
  addGravity(d);
  return full;
}

bool applyF1(std::span<const std::uint8_t> b, GameData& d) {
  const std::size_t n = b.size();
  if (n != kF1MotionLength && n != kF1MotionExLength23 && n != kF1MotionExLength24 &&
      n != kF1MotionExLength25)
    return false;
  const unsigned format = static_cast<unsigned>(b[0]) | static_cast<unsigned>(b[1]) << 8;
  if (format != 2023 && format != 2024 && format != 2025) return false;
  double* v = d.values;
  if (n == kF1MotionLength) {
    std::size_t car = b[27];
    if (car == kF1NoPlayer) car = 0;
    // Only 22 records follow the header; an index past them would read
    // beyond the datagram, so such a packet is ignored.
    if (car >= kF1Cars) return false;
    const std::size_t at = kF1HeaderLength + kF1CarRecord * car;
    // The game's g-forces leave gravity out: cars standing on the grid
    // report about 0 on every axis, the vertical included. They are the
    // accelerations without gravity, and the reader adds it.
    v[lateral_accel] = -kGravity * f32(b, at + 36);
    v[longitu_accel] = kGravity * f32(b, at + 40);
    v[vertica_accel] = -kGravity * f32(b, at + 44);
    v[yaw_position] = radToDeg(f32(b, at + 48));
    v[pitch_position] = radToDeg(f32(b, at + 52));
    v[roll_position] = radToDeg(f32(b, at + 56));
  } else {
    v[roll_speed] = -radToDeg(f32(b, 173));
    v[pitch_speed] = -radToDeg(f32(b, 177));
    v[yaw_speed] = -radToDeg(f32(b, 181));
  }
  return true;
}

WrcAngles wrcAngles(std::span<const std::uint8_t> b) {
  const auto unit = [&](std::size_t at, float (&u)[3]) {
    const float x = loadF32(b, at), y = loadF32(b, at + 4), z = loadF32(b, at + 8);
    const float len = std::sqrt(x * x + y * y + z * z);
    u[0] = x / len;
    u[1] = y / len;
    u[2] = z / len;
  };
  float bv[3], cv[3], fv[3];
  unit(85, bv);
  unit(97, cv);
  unit(109, fv);
  const float pitch = std::asin(-fv[0]);
  float roll, yaw;
  if (std::cos(pitch) != 0.0f) {
    roll = std::atan2(fv[1], fv[2]);
    yaw = std::atan2(bv[0], cv[0]);
  } else {
    roll = std::atan2(bv[2], bv[1]);
    yaw = 0.0f;
  }
  return {-wrcDeg(yaw), wrcDeg(roll) - 90.0, wrcDeg(pitch)};
}

bool decodeWrc(std::span<const std::uint8_t> b, GameData& d, GameData& previous) {
  if (b.size() < kWrcMinLength) return false;
  double* v = d.values;
  v[lateral_speed] = f32(b, 61);
  v[longitu_speed] = f32(b, 65);
  v[vertica_speed] = f32(b, 69);
  v[longitu_accel] = f32(b, 73);
  v[lateral_accel] = f32(b, 77);
  v[vertica_accel] = f32(b, 81);
  const WrcAngles a = wrcAngles(b);
  v[roll_position] = a.roll;
  v[pitch_position] = a.pitch;
  v[yaw_position] = a.yaw;
  // A long gap (a pause, a reconnection) would flatten the rates; it counts
  // as one 20 ms step instead.
  const double dt = d.timeFrame / 1000.0;
  const double step = dt > 0.03 ? 0.02 : dt;
  const double* p = previous.values;
  v[yaw_speed] = wrapDegrees(v[yaw_position] - p[yaw_position]) / step;
  v[roll_speed] = wrapDegrees(v[roll_position] - p[roll_position]) / step;
  v[pitch_speed] = wrapDegrees(v[pitch_position] - p[pitch_position]) / step;
  previous = d;
  addGravity(d);
  return true;
}

bool applyBeamNg(std::span<const std::uint8_t> b, GameData& d) {
  // The tag alone is not enough: the fields run to byte 88.
  if (!startsWith(b, "BNG1") || b.size() < kBeamNgLength) return false;
  double* v = d.values;
  v[lateral_speed] = -f32(b, 16);
  v[longitu_speed] = -f32(b, 20);
  v[vertica_speed] = -f32(b, 24);
  // BeamNG's accelerations are the vehicle's own, without gravity; the
  // adding split completes them.
  v[lateral_accel] = -f32(b, 28);
  v[longitu_accel] = -f32(b, 32);
  v[vertica_accel] = -f32(b, 36);
  v[roll_position] = radToDeg(f32(b, 52));
  v[pitch_position] = radToDeg(f32(b, 56));
  v[yaw_position] = -radToDeg(f32(b, 60));
  v[roll_speed] = radToDeg(f32(b, 64));
  v[pitch_speed] = radToDeg(f32(b, 68));
  v[yaw_speed] = -radToDeg(f32(b, 72));
  v[roll_accel] = radToDeg(f32(b, 76));
  v[pitch_accel] = radToDeg(f32(b, 80));
  v[yaw_accel] = -radToDeg(f32(b, 84));
  return true;
}

bool applyLfs(std::span<const std::uint8_t> b, GameData& d) {
  if (b.size() < kLfsLength || !startsWith(b, "LFST")) return false;
  double* v = d.values;
  v[roll_speed] = radToDeg(f32(b, 12));
  v[pitch_speed] = radToDeg(f32(b, 16));
  v[yaw_speed] = radToDeg(f32(b, 20));
  v[yaw_position] = radToDeg(f32(b, 24));
  v[pitch_position] = radToDeg(f32(b, 28));
  v[roll_position] = radToDeg(f32(b, 32));
  // x feeds the lateral and y the longitudinal channel, in the order the
  // game lists them; z is the vertical.
  v[lateral_accel] = f32(b, 36);
  v[longitu_accel] = f32(b, 40);
  v[vertica_accel] = f32(b, 44);
  return true;
}

}  // namespace vr::sources
