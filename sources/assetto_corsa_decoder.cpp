#include "sources/assetto_corsa_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

// Assetto Corsa reports accelerations in g and means 9.81 by it, not the
// standard 9.80665 of the gravity split.
constexpr double kAcG = 9.81;

}  // namespace

bool decodeAssettoCorsa(std::span<const std::uint8_t> b, GameData& data,
                        std::int32_t& lastPacketId) {
  if (b.size() < kAcPhysicsSize) return false;
  const std::int32_t packetId = loadI32(b, assetto_corsa::kPacketId);
  if (packetId == lastPacketId) return false;
  lastPacketId = packetId;
  double* v = data.values;
  const std::size_t a = assetto_corsa::kAccG, s = assetto_corsa::kLocalVelocity,
                    w = assetto_corsa::kLocalAngularVelocity;
  v[lateral_accel] = f32(b, a) * kAcG;
  v[longitu_accel] = f32(b, a + 8) * kAcG;
  v[vertica_accel] = -f32(b, a + 4) * kAcG;
  v[lateral_speed] = f32(b, s);
  v[vertica_speed] = f32(b, s + 4);
  v[longitu_speed] = f32(b, s + 8);
  v[speed] = f32(b, assetto_corsa::kSpeedKmh) / 3.6;  // speedKmh
  // The angular velocity is in the frame of the heading, pitch and roll
  // (x, y and z: the axes pitch, heading and roll turn about), so each rate
  // takes its angle's sign: heading and roll are negated, and so are their
  // rates.
  v[pitch_speed] = radToDeg(f32(b, w));
  v[yaw_speed] = -radToDeg(f32(b, w + 4));
  v[roll_speed] = -radToDeg(f32(b, w + 8));
  v[yaw_position] = -radToDeg(f32(b, assetto_corsa::kHeading));
  v[pitch_position] = radToDeg(f32(b, assetto_corsa::kHeading + 4));
  v[roll_position] = -radToDeg(f32(b, assetto_corsa::kHeading + 8));
  addGravity(data);
  return true;
}

}  // namespace vr::sources
