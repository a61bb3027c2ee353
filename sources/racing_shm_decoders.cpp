/*
 * Turns raw byte blocks into motion channels: each decoder checks the length, loads values from
 * fixed offsets with sign and unit changes, then calls addGravity. The one value kept between
 * calls, the last packet id, belongs to the caller. decodeRaceRoom and decodePCars2 ignore the
 * game's state flags, so a caller asks raceRoomState or pcars2Playing first, while decodeTruckSim
 * tests its running byte itself.
 */
#include "sources/racing_shm_decoders.h"

#include <algorithm>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

// Widens to double, so later scaling runs in double precision and the std::clamp calls below get
// three arguments of one type.
double f32(std::span<const std::uint8_t> b, std::size_t at) { return loadF32(b, at); }

// The cast keeps the bit pattern: 0xFFFFFFFF reads as -1.
std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(loadU32(b, at));
}

// Assetto Corsa reports accelerations in g and means 9.81 by it, not the
// standard 9.80665 of the gravity split.
constexpr double kAcG = 9.81;

}  // namespace

bool decodeAssettoCorsa(std::span<const std::uint8_t> b, GameData& data,
                        std::int32_t& lastPacketId) {
  if (b.size() < kAcPhysicsSize) return false;
  const std::int32_t packetId = i32(b, 0);
  // Compares for equality, not order, so an id that falls back, as after a restarted count, still
  // counts as new data.
  if (packetId == lastPacketId) return false;
  lastPacketId = packetId;
  double* v = data.values;
  v[lateral_accel] = f32(b, 44) * kAcG;
  v[longitu_accel] = f32(b, 52) * kAcG;
  // The sign flips here: 1 g at offset 48 becomes -9.81.
  v[vertica_accel] = -f32(b, 48) * kAcG;
  v[lateral_speed] = f32(b, 568);
  v[vertica_speed] = f32(b, 572);
  v[longitu_speed] = f32(b, 576);
  v[pitch_speed] = radToDeg(f32(b, 296));
  v[yaw_speed] = radToDeg(f32(b, 300));
  v[roll_speed] = radToDeg(f32(b, 304));
  v[yaw_position] = -radToDeg(f32(b, 208));
  v[pitch_position] = radToDeg(f32(b, 212));
  v[roll_position] = -radToDeg(f32(b, 216));
  addGravity(data);
  return true;
}

R3eState raceRoomState(std::span<const std::uint8_t> b) {
  if (b.size() < kR3eSize) return R3eState::kShortBlock;
  if (i32(b, 16) == 1) return R3eState::kPaused;
  if (i32(b, 20) == 1 || i32(b, 24) == 1) return R3eState::kNotDriving;
  return R3eState::kLive;
}

bool decodeRaceRoom(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kR3eSize) return false;
  const auto f64 = [&](std::size_t at) { return loadF64(b, at); };
  double* v = data.values;
  v[lateral_speed] = -f64(96);
  v[vertica_speed] = f64(104);
  v[longitu_speed] = -f64(112);
  v[lateral_accel] = -f64(144);
  v[vertica_accel] = f64(152);
  v[longitu_accel] = -f64(160);
  v[pitch_position] = radToDeg(f64(168));
  v[yaw_position] = -radToDeg(f64(176));
  v[roll_position] = radToDeg(f64(184));
  v[pitch_accel] = radToDeg(f64(216));
  v[yaw_accel] = radToDeg(-f64(224));
  v[roll_accel] = radToDeg(f64(232));
  v[pitch_speed] = radToDeg(f64(240));
  v[yaw_speed] = radToDeg(-f64(248));
  v[roll_speed] = radToDeg(f64(256));
  addGravity(data);
  return true;
}

bool pcars2Playing(std::span<const std::uint8_t> b) {
  // The length test comes first and keeps the load inside the span. All four bytes are compared,
  // so 0x102 is not taken for 2.
  return b.size() >= kPCars2Size && loadU32(b, 8) == 2;
}

bool decodePCars2(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kPCars2Size) return false;
  double* v = data.values;
  // The vectors of this block run lateral, longitudinal, vertical, unlike the x, y, z order of the
  // blocks above.
  v[lateral_accel] = f32(b, 6956);
  v[longitu_accel] = f32(b, 6960);
  v[vertica_accel] = f32(b, 6964);
  v[lateral_speed] = f32(b, 6920);
  v[longitu_speed] = f32(b, 6924);
  v[vertica_speed] = f32(b, 6928);
  v[yaw_speed] = radToDeg(-f32(b, 6944));
  v[roll_speed] = radToDeg(f32(b, 6948));
  v[pitch_speed] = radToDeg(f32(b, 6952));
  v[yaw_position] = radToDeg(-f32(b, 6908));
  v[roll_position] = radToDeg(f32(b, 6912));
  v[pitch_position] = radToDeg(f32(b, 6916));
  addGravity(data);
  return true;
}

bool decodeTruckSim(std::span<const std::uint8_t> b, GameData& data) {
  // The length is tested before b[0], which must not be read from an empty span.
  if (b.size() < kTruckSize || b[0] == 0) return false;
  // The plug-in packs its record without padding: every float after the
  // running byte sits on an odd offset.
  double* v = data.values;
  v[speed] = f32(b, 41);
  v[rpm] = f32(b, 45);
  v[lateral_speed] = f32(b, 69);
  v[vertica_speed] = f32(b, 73);
  v[longitu_speed] = -f32(b, 77);
  v[lateral_accel] = f32(b, 93);
  v[vertica_accel] = f32(b, 97);
  v[longitu_accel] = -f32(b, 101);
  // Turns per second times 360 gives degrees per second: 0.01 becomes 3.6.
  v[pitch_speed] = f32(b, 81) * 360;
  v[yaw_speed] = f32(b, 85) * 360;
  v[roll_speed] = -f32(b, 89) * 360;
  v[pitch_accel] = f32(b, 105) * 360;
  v[yaw_accel] = f32(b, 109) * 360;
  v[roll_accel] = -f32(b, 113) * 360;
  // std::clamp passes NaN through; a non-finite angle stays what it is.
  v[yaw_position] = std::clamp(f32(b, 25) * 360, 0.0, 360.0);
  // Negated before the limit: a roll of 0.6 turns becomes -216 and ends at -180.
  v[roll_position] = std::clamp(-f32(b, 33) * 360, -180.0, 180.0);
  v[pitch_position] = std::clamp(f32(b, 29) * 360, -90.0, 90.0);
  addGravity(data);
  return true;
}

}  // namespace vr::sources
