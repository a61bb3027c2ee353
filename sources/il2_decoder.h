#pragma once
// IL-2 Sturmovik (Great Battles) motion-device output: one 44-byte UDP
// datagram per decimated simulation step, little-endian. Pure: bytes in,
// channels out; nothing here reads past the span it is given, allocates or
// touches a socket. The IL-2 reader (il2_reader.h) calls it on the
// game-source thread; the fuzz target and the tests call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kIl2Length = 44;
inline constexpr std::uint32_t kIl2PacketId = 0x494C0100;  // "IL", version 1.0

// Byte offsets. The game's body frame is x forward, y up, z right, and its
// rotations turn about those axes by the right-hand rule: spin x rolls the
// right wing down, spin y turns the nose left, spin z raises the nose. The
// angles follow the same axes: yaw (nose left, rad), pitch (nose up), roll
// (right wing down). The accelerations are what an accelerometer in the
// aircraft reads, gravity included (1 g up through the seat standing
// level).
namespace il2 {
inline constexpr std::size_t kPacketId = 0;  // u32
inline constexpr std::size_t kTick = 4;      // u32, the simulation's step count
inline constexpr std::size_t kYaw = 8;       // then pitch (12) and roll (16), rad
inline constexpr std::size_t kSpin = 20;     // x, y, z, rad/s
inline constexpr std::size_t kAccel = 32;    // x, y, z, m/s^2
}  // namespace il2

// The packet's signature: 44 bytes or more starting with the packet id.
bool isIl2Packet(std::span<const std::uint8_t> datagram);

// One datagram: applied only when it has at least 44 bytes, starts with
// the packet id and every one of its nine floats is finite; anything else
// changes nothing and returns false.
//
// Spin and acceleration come in the order x, y, z = surge, heave, sway. The
// order is the body frame's, and physics picks it over the other one that
// circulates (x = sway): a taildragger standing on its wheels, nose up
// about 11 degrees with its wings level, feels g sin(11 deg) = 1.9 m/s^2
// along its fuselage and nothing sideways, so that reading belongs on the
// longitudinal axis; and in a steady banked turn the bank holds while the
// nose follows the turn, so the spin component besides yaw that is not 0
// there, (g / v) tan(bank) sin(bank), is the pitch rate. Read the other way
// both would show up as sway and roll that are not there.
//
// Writes the three angles and rates in the engine's convention (yaw and
// its rate negated: + a right turn), the accelerations with gravity from
// the felt ones, then runs the removing gravity split, so at rest on any
// slope the *_accel channels are 0.
bool decodeIl2(std::span<const std::uint8_t> datagram, base::GameData& data);

}  // namespace vr::sources
