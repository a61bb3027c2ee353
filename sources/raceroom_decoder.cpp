#include "sources/raceroom_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

R3eState raceRoomState(std::span<const std::uint8_t> b) {
  if (b.size() < kR3eSize) return R3eState::kShortBlock;
  if (loadI32(b, 16) == 1) return R3eState::kPaused;
  if (loadI32(b, 20) == 1 || loadI32(b, 24) == 1) return R3eState::kNotDriving;
  return R3eState::kLive;
}

bool decodeRaceRoom(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kR3eSize) return false;
  const auto f64 = [&](std::size_t at) { return loadF64(b, at); };
  double* v = data.values;
  v[lateral_speed] = -f64(96);
  v[vertica_speed] = f64(104);
  v[longitu_speed] = -f64(112);
  v[speed] = speedOf(f64(96), f64(104), f64(112));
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

}  // namespace vr::sources
