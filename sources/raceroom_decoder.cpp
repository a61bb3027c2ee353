/*
 * Turns a mapped block into motion channels. raceRoomState sorts the block by its three int32
 * flags, and decodeRaceRoom flips signs, converts radians to degrees and finishes with the gravity
 * split. The decoder does not look at the flags, so a caller that wants driving data only has to
 * ask raceRoomState first.
 */
#include "sources/raceroom_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

R3eState raceRoomState(std::span<const std::uint8_t> b) {
  if (b.size() < kR3eSize) return R3eState::kShortBlock;
  if (loadI32(b, raceroom::kGamePaused) == 1) return R3eState::kPaused;
  if (loadI32(b, raceroom::kGameInMenus) == 1 || loadI32(b, raceroom::kGameInReplay) == 1)
    return R3eState::kNotDriving;
  return R3eState::kLive;
}

bool decodeRaceRoom(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kR3eSize) return false;
  const auto f64 = [&](std::size_t at) { return loadF64(b, at); };
  double* v = data.values;
  const std::size_t s = raceroom::kVelocity, a = raceroom::kAcceleration,
                    o = raceroom::kOrientation, aa = raceroom::kAngularAcceleration,
                    w = raceroom::kAngularVelocity;
  // x and z change sign while y keeps its own: a velocity of (10, 11, 12) gives lateral -10,
  // vertical 11, longitudinal -12.
  v[lateral_speed] = -f64(s);
  v[vertica_speed] = f64(s + 8);
  v[longitu_speed] = -f64(s + 16);
  v[speed] = speedOf(f64(s), f64(s + 8), f64(s + 16));
  v[lateral_accel] = -f64(a);
  v[vertica_accel] = f64(a + 8);
  v[longitu_accel] = -f64(a + 16);
  v[pitch_position] = radToDeg(f64(o));
  v[yaw_position] = -radToDeg(f64(o + 8));
  v[roll_position] = radToDeg(f64(o + 16));
  v[pitch_accel] = radToDeg(f64(aa));
  v[yaw_accel] = radToDeg(-f64(aa + 8));
  v[roll_accel] = radToDeg(f64(aa + 16));
  v[pitch_speed] = radToDeg(f64(w));
  v[yaw_speed] = radToDeg(-f64(w + 8));
  v[roll_speed] = radToDeg(f64(w + 16));
  // Gets nothing but the record, so this block's channels must be in it by now.
  addGravity(data);
  return true;
}

}  // namespace vr::sources
