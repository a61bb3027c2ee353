/*
 * Checks a motion datagram and maps its nine floats to the engine's channels. Nothing is written
 * until the whole packet has passed.
 */
#include "sources/il2_decoder.h"

#include <cmath>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool isIl2Packet(std::span<const std::uint8_t> b) {
  return b.size() >= kIl2Length && loadU32(b, il2::kPacketId) == kIl2PacketId;
}

bool decodeIl2(std::span<const std::uint8_t> b, GameData& d) {
  if (!isIl2Packet(b)) return false;
  double f[9];
  for (std::size_t i = 0; i < 9; ++i) {
    // Angles, spin and acceleration lie back to back: i = 3 reads byte 20, i = 6 byte 32.
    f[i] = f32(b, il2::kYaw + 4 * i);
    // A broken packet would feed the filters for good: all or nothing.
    if (!std::isfinite(f[i])) return false;
  }
  const double yaw = f[0], pitch = f[1], roll = f[2];
  const double spinX = f[3], spinY = f[4], spinZ = f[5];
  const double surge = f[6], heave = f[7], sway = f[8];
  double* v = d.values;
  v[yaw_position] = -radToDeg(yaw);
  v[pitch_position] = radToDeg(pitch);
  v[roll_position] = radToDeg(roll);
  v[roll_speed] = radToDeg(spinX);
  v[yaw_speed] = -radToDeg(spinY);
  v[pitch_speed] = radToDeg(spinZ);
  // Needs the pitch and roll just written. At rest, rolled 30 degrees, lateral gravity is 4.90 and
  // sway -4.90: -4.90 + 9.80 - 4.90 leaves 0.
  computeGravity(d);
  v[lateral_accel_g] = lateralWithGravityFromFelt(d, sway);
  v[longitu_accel_g] = surge;
  v[vertica_accel_g] = heave;
  removeGravity(d);
  return true;
}

}  // namespace vr::sources
