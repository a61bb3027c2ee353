#pragma once
// Gran Turismo 7's telemetry ("Simulator Interface"): one UDP datagram per
// frame, 60 a second, Salsa20-encrypted, in one of four formats the PC asks
// for with the byte of its heartbeat: 'A' 296 bytes, 'B' 316, '~' 344, 'C'
// 368. Each longer format appends fields to the shorter ones, so the
// format is known from the length. Little-endian; after decryption a
// packet starts with the magic "0S7G" (0x47375330).
//
// Pure: the GT7 reader calls these on the game-source thread for each
// datagram, the fuzz target and the tests call them directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kGt7LengthA = 296;
inline constexpr std::size_t kGt7LengthB = 316;
inline constexpr std::size_t kGt7LengthTilde = 344;
inline constexpr std::size_t kGt7LengthC = 368;
inline constexpr std::size_t kGt7MaxLength = kGt7LengthC;
inline constexpr std::uint32_t kGt7Magic = 0x47375330;

// Byte offsets in a decrypted packet. The car's frame: +x right, +y up,
// -z forward; the world's +y is up.
namespace gt7 {
inline constexpr std::size_t kMagic = 0x00;
inline constexpr std::size_t kVelocity = 0x10;         // world x, y, z, m/s
inline constexpr std::size_t kOrientation = 0x1C;      // quaternion x, y, z, then w at 0x28
inline constexpr std::size_t kAngularVelocity = 0x2C;  // body x, y, z, rad/s
inline constexpr std::size_t kRpm = 0x3C;              // engine rpm
inline constexpr std::size_t kIv = 0x40;        // u32 of the encrypted packet: the nonce's IV
inline constexpr std::size_t kSpeed = 0x4C;     // m/s
inline constexpr std::size_t kPacketId = 0x70;  // u32, one more each frame
inline constexpr std::size_t kFlags = 0x8E;     // u16
inline constexpr std::size_t kSway = 0x130;     // 'B' and later: then heave, surge; m/s^2
inline constexpr std::uint16_t kPaused = 1u << 1;
inline constexpr std::uint16_t kLoading = 1u << 2;
inline constexpr double kFrameSeconds = 1.0 / 60.0;
}  // namespace gt7

// The format byte a heartbeat asks with for each packet length; 0 for any
// other length.
char granTurismoFormat(std::size_t length);

// Decrypts a datagram of one of the four lengths into `out` (at least
// kGt7MaxLength bytes). False, with `out` unspecified, for any other length
// or when the decrypted bytes do not start with the magic.
bool decryptGranTurismo(std::span<const std::uint8_t> datagram, std::uint8_t* out);

// Whether a datagram decrypts to a packet (the reader's datagram check).
bool granTurismoDatagram(std::span<const std::uint8_t> datagram);

// What the console does: encrypts a packet of one of the four lengths in
// place with the nonce of `iv` and puts `iv` at kIv (gamesim's console and
// the tests). False, changing nothing, for any other length.
bool encryptGranTurismo(std::span<std::uint8_t> packet, std::uint32_t iv);

// What the decoder keeps between packets: the 'A' format has no
// accelerations, so they come from the change of the world velocity
// between two packets.
struct GranTurismoHistory {
  double velocity[3] = {};
  std::uint32_t packetId = 0;
  bool have = false;
};

// One decrypted packet into the channels, in the engine's convention
// (lateral +right, longitudinal +forward, vertical +up; yaw +right turn,
// roll +right side down, pitch +nose up; angles in degrees, rates in
// deg/s). False, changing nothing, for a packet that is not one (length,
// magic), one paused or loading (flags bits 1 and 2; bit 0 is clear while
// driving, so it is not looked at), or one whose motion fields are not
// finite or whose orientation is no rotation.
//
// Angles come from the orientation; the rates are the body-frame angular
// velocity (yaw = -y, pitch = +x, roll = -z). 'B' and later: sway and surge
// are what an accelerometer in the car reads, heave the same less 1 g, so
// they give the *_accel_g channels and the removing gravity split runs.
// 'A': the accelerations are the world velocity's change since the
// previous packet (1/60 s per packet id) in the car's frame, into the
// *_accel channels, and the adding split runs; they are held when the
// previous packet is missing or far back. Also written: speed, the game
// clock (the packet id at 60 a second), rpm.
bool decodeGranTurismo(std::span<const std::uint8_t> packet, GranTurismoHistory& history,
                       base::GameData& data);

}  // namespace vr::sources
