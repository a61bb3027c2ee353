#include "sources/pcars2_decoder.h"

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

using namespace base;

bool pcars2Playing(std::span<const std::uint8_t> b) {
  return b.size() >= kPCars2Size && loadU32(b, 8) == 2;
}

bool decodePCars2(std::span<const std::uint8_t> b, GameData& data) {
  if (b.size() < kPCars2Size) return false;
  double* v = data.values;
  v[lateral_accel] = f32(b, 6956);
  v[longitu_accel] = f32(b, 6960);
  v[vertica_accel] = f32(b, 6964);
  v[lateral_speed] = f32(b, 6920);
  v[longitu_speed] = f32(b, 6924);
  v[vertica_speed] = f32(b, 6928);
  v[speed] = speedOf(v[lateral_speed], v[longitu_speed], v[vertica_speed]);
  v[yaw_speed] = radToDeg(-f32(b, 6944));
  v[roll_speed] = radToDeg(f32(b, 6948));
  v[pitch_speed] = radToDeg(f32(b, 6952));
  v[yaw_position] = radToDeg(-f32(b, 6908));
  v[roll_position] = radToDeg(f32(b, 6912));
  v[pitch_position] = radToDeg(f32(b, 6916));
  addGravity(data);
  return true;
}

}  // namespace vr::sources
