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
  const std::int32_t packetId = loadI32(b, 0);
  if (packetId == lastPacketId) return false;
  lastPacketId = packetId;
  double* v = data.values;
  v[lateral_accel] = f32(b, 44) * kAcG;
  v[longitu_accel] = f32(b, 52) * kAcG;
  v[vertica_accel] = -f32(b, 48) * kAcG;
  v[lateral_speed] = f32(b, 568);
  v[vertica_speed] = f32(b, 572);
  v[longitu_speed] = f32(b, 576);
  v[speed] = f32(b, 28) / 3.6;  // speedKmh
  v[pitch_speed] = radToDeg(f32(b, 296));
  v[yaw_speed] = radToDeg(f32(b, 300));
  v[roll_speed] = radToDeg(f32(b, 304));
  v[yaw_position] = -radToDeg(f32(b, 208));
  v[pitch_position] = radToDeg(f32(b, 212));
  v[roll_position] = -radToDeg(f32(b, 216));
  addGravity(data);
  return true;
}

}  // namespace vr::sources
