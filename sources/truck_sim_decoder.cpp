#include "sources/truck_sim_decoder.h"

#include <algorithm>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool decodeTruckSim(std::span<const std::uint8_t> b, GameData& data) {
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
  v[pitch_speed] = f32(b, 81) * 360;
  v[yaw_speed] = f32(b, 85) * 360;
  v[roll_speed] = -f32(b, 89) * 360;
  v[pitch_accel] = f32(b, 105) * 360;
  v[yaw_accel] = f32(b, 109) * 360;
  v[roll_accel] = -f32(b, 113) * 360;
  // std::clamp passes NaN through; a non-finite angle stays what it is.
  v[yaw_position] = std::clamp(f32(b, 25) * 360, 0.0, 360.0);
  v[roll_position] = std::clamp(-f32(b, 33) * 360, -180.0, 180.0);
  v[pitch_position] = std::clamp(f32(b, 29) * 360, -90.0, 90.0);
  addGravity(data);
  return true;
}

}  // namespace vr::sources
