#include "sources/f1_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool isF1Packet(std::span<const std::uint8_t> b) {
  if (b.size() < 2) return false;
  const unsigned format = static_cast<unsigned>(b[f1::kPacketFormat]) |
                          static_cast<unsigned>(b[f1::kPacketFormat + 1]) << 8;
  return format == 2023 || format == 2024 || format == 2025;
}

bool applyF1(std::span<const std::uint8_t> b, GameData& d) {
  const std::size_t n = b.size();
  if (n != kF1MotionLength && n != kF1MotionExLength23 && n != kF1MotionExLength24 &&
      n != kF1MotionExLength25)
    return false;
  if (!isF1Packet(b)) return false;
  double* v = d.values;
  if (n == kF1MotionLength) {
    std::size_t car = b[f1::kPlayerCarIndex];
    if (car == kF1NoPlayer) car = 0;
    // Only 22 records follow the header; an index past them would read
    // beyond the datagram, so such a packet is ignored.
    if (car >= kF1Cars) return false;
    const std::size_t at = kF1HeaderLength + kF1CarRecord * car;
    // The game's g-forces leave gravity out: cars standing on the grid
    // report about 0 on every axis, the vertical included. They are the
    // accelerations without gravity, and the reader adds it.
    v[lateral_accel] = -kGravity * f32(b, at + f1::kGForce);
    v[longitu_accel] = kGravity * f32(b, at + f1::kGForce + 4);
    v[vertica_accel] = -kGravity * f32(b, at + f1::kGForce + 8);
    v[yaw_position] = radToDeg(f32(b, at + f1::kYaw));
    // The game's pitch is + nose down: in every recorded packet, of every
    // car, it has the opposite sign to the y (up) part of the car's world
    // forward vector. Negated, nose up as the gravity split takes it.
    v[pitch_position] = -radToDeg(f32(b, at + f1::kYaw + 4));
    v[roll_position] = radToDeg(f32(b, at + f1::kYaw + 8));
    v[speed] = speedOf(f32(b, at + f1::kWorldVelocity), f32(b, at + f1::kWorldVelocity + 4),
                       f32(b, at + f1::kWorldVelocity + 8));  // world velocity
  } else {
    v[roll_speed] = -radToDeg(f32(b, f1::kAngularVelocity));
    v[pitch_speed] = -radToDeg(f32(b, f1::kAngularVelocity + 4));
    v[yaw_speed] = -radToDeg(f32(b, f1::kAngularVelocity + 8));
  }
  return true;
}

}  // namespace vr::sources
