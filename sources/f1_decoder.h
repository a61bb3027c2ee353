#pragma once
// F1 23/24/25 datagrams. Numbers are little-endian 32-bit floats. Pure:
// bytes in, channels out; nothing here reads past the span it is given,
// allocates or touches a socket. The F1 reader (f1_reader.h) calls it on
// the game-source thread; the fuzz target, the benchmark and the gamesim
// lap test call it directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// A 29-byte header (packet format u16 at 0, player car index u8 at 27),
// then the packet body; the length tells the kind. F1 25 keeps the motion
// packet and appends chassis pitch, wheel camber x4 and camber gain x4 to
// F1 24's extended motion packet, so the angular velocities stay where
// they were.
inline constexpr std::size_t kF1HeaderLength = 29;
inline constexpr std::size_t kF1MotionLength = 1349;  // 22 cars of 60 bytes
inline constexpr std::size_t kF1MotionExLength23 = 217;
inline constexpr std::size_t kF1MotionExLength24 = 237;
inline constexpr std::size_t kF1MotionExLength25 = 273;
inline constexpr std::size_t kF1Cars = 22;
inline constexpr std::size_t kF1CarRecord = 60;
inline constexpr std::uint8_t kF1NoPlayer = 255;  // spectating: car 0 is shown

// Byte offsets: in the header, in a car record of the motion packet, and in
// the extended motion packet (from the datagram's start).
namespace f1 {
inline constexpr std::size_t kPacketFormat = 0;     // uint16: 2023, 2024, 2025
inline constexpr std::size_t kPlayerCarIndex = 27;  // uint8
inline constexpr std::size_t kWorldVelocity = 12;   // car record: x, y, z, m/s
inline constexpr std::size_t kGForce = 36;  // car record: lateral, longitudinal, vertical, g
inline constexpr std::size_t kYaw = 48;     // car record: then pitch (52) and roll (56), rad
inline constexpr std::size_t kAngularVelocity = 173;  // extended: roll, pitch, yaw rate, rad/s
}  // namespace f1

// One F1 datagram: a motion packet (the player's car record) or an extended
// motion packet (angular velocity, 217, 237 or 273 bytes) of format 2023,
// 2024 or 2025. Anything else,
// and a motion packet whose player index names no car, changes nothing.
// The game's pitch is + nose down; pitch_position is it negated (+ nose
// up). Its yaw turns left (+ a left turn), as its world frame (y up) has
// it. The motion packet also gives the speed, the length of the car's world
// velocity. The g-forces carry no gravity; the caller runs the adding gravity split
// once all waiting datagrams are applied. Returns whether the datagram was
// applied.
bool applyF1(std::span<const std::uint8_t> datagram, base::GameData& data);

// The header's packet format (bytes 0-1, little-endian) is one the reader
// knows: 2023, 2024 or 2025.
bool isF1Packet(std::span<const std::uint8_t> datagram);

}  // namespace vr::sources
