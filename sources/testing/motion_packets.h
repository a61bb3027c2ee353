#pragma once
// IL-2's motion-device packet and RBR's telemetry datagram as the games
// lay them out, for the decoder, reader and physics tests: each game's own
// fields in its own frame and units (IL-2: x forward, y up, z right; RBR:
// x forward, y left, z up), so the tests state what the game would send.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sources/il2_decoder.h"
#include "sources/rbr_decoder.h"

namespace vr::sources::testing {

using Packet = std::vector<std::uint8_t>;

inline void putLe32(Packet& b, std::size_t at, std::uint32_t u) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (8 * i));
}
inline void putFloat(Packet& b, std::size_t at, double v) {
  const float f = static_cast<float>(v);
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  putLe32(b, at, u);
}

struct Il2Fields {
  std::uint32_t tick = 1;
  double yaw = 0, pitch = 0, roll = 0;  // rad: nose left, nose up, right wing down
  double spin[3] = {};                  // x, y, z, rad/s
  double accel[3] = {0, 9.80665, 0};    // x, y, z, m/s^2, felt: 1 g up standing level
};

// Cut or padded with zeros to `length`.
inline Packet il2Packet(const Il2Fields& f, std::size_t length = kIl2Length) {
  Packet b(kIl2Length, 0);
  putLe32(b, il2::kPacketId, kIl2PacketId);
  putLe32(b, il2::kTick, f.tick);
  const double fields[9] = {f.yaw,     f.pitch,    f.roll,     f.spin[0], f.spin[1],
                            f.spin[2], f.accel[0], f.accel[1], f.accel[2]};
  for (std::size_t i = 0; i < 9; ++i) putFloat(b, il2::kYaw + 4 * i, fields[i]);
  b.resize(length, 0);
  return b;
}

struct RbrFields {
  std::uint32_t steps = 1;
  double speedKmh = 0;
  double roll = 0, pitch = 0, yaw = 0;  // rad: right side down, nose down, left turn
  double velocity[6] = {};              // surge, sway, heave (m/s), roll, pitch, yaw rate (rad/s)
  double accel[6] = {0, 0, 9.80665};    // the same order, m/s^2 and rad/s^2; felt: 1 g up
  double rpm = 900;
  std::int32_t gear = 1;
};

inline Packet rbrPacket(const RbrFields& f, std::size_t length = kRbrLength) {
  Packet b(kRbrLength, 0);
  putLe32(b, rbr::kTotalSteps, f.steps);
  putLe32(b, rbr::kGear, static_cast<std::uint32_t>(f.gear));
  putFloat(b, rbr::kSpeed, f.speedKmh);
  putFloat(b, rbr::kRoll, f.roll);
  putFloat(b, rbr::kRoll + 4, f.pitch);
  putFloat(b, rbr::kRoll + 8, f.yaw);
  for (std::size_t i = 0; i < 6; ++i) {
    putFloat(b, rbr::kVelocities + 4 * i, f.velocity[i]);
    putFloat(b, rbr::kAccelerations + 4 * i, f.accel[i]);
  }
  putFloat(b, rbr::kRpm, f.rpm);
  b.resize(length, 0);
  return b;
}

}  // namespace vr::sources::testing
