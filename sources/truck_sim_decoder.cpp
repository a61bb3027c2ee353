#include "sources/truck_sim_decoder.h"

#include <algorithm>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool decodeTruckSim(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kTruckSize || b[truck_sim::kRunning] == 0) return false;
  // The plug-in packs its record without padding: every float after the
  // running byte sits on an odd offset.
  double* v = data.values;
  const std::size_t s = truck_sim::kVelocity, a = truck_sim::kAcceleration,
                    w = truck_sim::kAngularVelocity, wa = truck_sim::kAngularAcceleration;
  v[speed] = f32(b, truck_sim::kSpeed);
  v[rpm] = f32(b, truck_sim::kRpm);
  v[lateral_speed] = f32(b, s);
  v[vertica_speed] = f32(b, s + 4);
  v[longitu_speed] = -f32(b, s + 8);
  v[lateral_accel] = f32(b, a);
  v[vertica_accel] = f32(b, a + 4);
  v[longitu_accel] = -f32(b, a + 8);
  v[pitch_speed] = f32(b, w) * 360;
  v[yaw_speed] = f32(b, w + 4) * 360;
  v[roll_speed] = -f32(b, w + 8) * 360;
  v[pitch_accel] = f32(b, wa) * 360;
  v[yaw_accel] = f32(b, wa + 4) * 360;
  v[roll_accel] = -f32(b, wa + 8) * 360;
  // std::clamp passes NaN through; a non-finite angle stays what it is.
  v[yaw_position] = std::clamp(f32(b, truck_sim::kHeading) * 360, 0.0, 360.0);
  v[roll_position] = std::clamp(-f32(b, truck_sim::kHeading + 8) * 360, -180.0, 180.0);
  v[pitch_position] = std::clamp(f32(b, truck_sim::kHeading + 4) * 360, -90.0, 90.0);
  addGravity(data);
  return true;
}

}  // namespace vr::sources
