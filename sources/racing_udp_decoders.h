#pragma once
// Datagram decoders of the UDP racing games: DiRT Rally 2, F1 23/24, WRC,
// BeamNG and Live for Speed. Numbers are little-endian 32-bit floats.
// Pure: bytes in, channels out; nothing here reads past the span it is
// given, allocates or touches a socket. The readers (dirt_rally2_, f1_,
// wrc_, beamng_ and lfs_reader.h) call them on the game-source thread; the
// fuzz targets and the benchmark call them directly.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

// DiRT Rally 2 sends 24 floats: accelerations in g, and pitch, roll and yaw
// (rad) each with its rate and acceleration.
inline constexpr std::size_t kDirtRally2Length = 96;

// F1 23/24/25: a 29-byte header (packet format u16 at 0, player car index
// u8 at 27), then the packet body; the length tells the kind. F1 25 keeps
// the motion packet and appends chassis pitch, wheel camber x4 and camber
// gain x4 to F1 24's extended motion packet, so the angular velocities stay
// where they were.
inline constexpr std::size_t kF1HeaderLength = 29;
inline constexpr std::size_t kF1MotionLength = 1349;  // 22 cars of 60 bytes
inline constexpr std::size_t kF1MotionExLength23 = 217;
inline constexpr std::size_t kF1MotionExLength24 = 237;
inline constexpr std::size_t kF1MotionExLength25 = 273;
inline constexpr std::size_t kF1Cars = 22;
inline constexpr std::size_t kF1CarRecord = 60;
inline constexpr std::uint8_t kF1NoPlayer = 255;  // spectating: car 0 is shown

// WRC: velocities, accelerations and three direction vectors; the last
// float used ends at byte 121.
inline constexpr std::size_t kWrcMinLength = 121;

// BeamNG: "BNG1", then position, velocity, acceleration, up vector, angles,
// rates and angular accelerations; 88 bytes in all.
inline constexpr std::size_t kBeamNgLength = 88;

// Live for Speed OutSim with its "LFST" header; the reader keeps the first
// 280 bytes of the last datagram it took.
inline constexpr std::size_t kLfsLength = 280;

// One DiRT Rally 2 datagram, after the time-frame update. A datagram of
// exactly 96 bytes sets the accelerations, zeroes the speeds, sets the
// three angles with their rates and accelerations and steps the game
// clock; any other length writes no channel. Either way the adding gravity
// split follows, as the reader counts every datagram as new data. Returns
// whether the channels were written.
bool decodeDirtRally2(std::span<const std::uint8_t> datagram, base::GameData& data);

// One F1 datagram: a motion packet (the player's car record) or an extended
// motion packet (angular velocity, 217, 237 or 273 bytes) of format 2023,
// 2024 or 2025. Anything else,
// and a motion packet whose player index names no car, changes nothing.
// The g-forces carry no gravity; the caller runs the adding gravity split
// once all waiting datagrams are applied. Returns whether the datagram was
// applied.
bool applyF1(std::span<const std::uint8_t> datagram, base::GameData& data);

// The angles WRC's direction vectors describe, in degrees, computed in
// 32-bit floats as the game's own vectors are.
struct WrcAngles {
  double yaw = 0, roll = 0, pitch = 0;
};
WrcAngles wrcAngles(std::span<const std::uint8_t> datagram);

// One WRC datagram of at least 121 bytes, after the time-frame update:
// speeds, accelerations, angles, the rates against `previous` (the whole
// record as the last update left it, which this call then overwrites),
// then the adding gravity split. A shorter datagram changes nothing and
// returns false.
bool decodeWrc(std::span<const std::uint8_t> datagram, base::GameData& data,
               base::GameData& previous);

// One BeamNG datagram of 88 bytes starting with "BNG1"; anything else
// changes nothing. The caller runs the adding gravity split afterwards.
bool applyBeamNg(std::span<const std::uint8_t> datagram, base::GameData& data);

// The first 280 bytes of one Live for Speed datagram; applied only when
// they start with "LFST". The caller runs the adding gravity split.
bool applyLfs(std::span<const std::uint8_t> datagram, base::GameData& data);

}  // namespace vr::sources
