#pragma once
// The block our rFactor 2 plug-in writes ("Local\Vellorapid_rf2_data", 1,888
// bytes): a validity marker, the plug-in's time stamp and the player
// vehicle's local velocity, acceleration, orientation matrix, rotation rate
// and rotation acceleration as doubles. Pure: bytes in, channels out; the
// reader (rfactor2_reader.h) calls it once per 2 ms tick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kRFactor2Size = 1888;
inline constexpr std::int32_t kRFactor2Invalid = 1234567890;

// The validity marker at offset 0; a span too short to hold it reads as
// invalid.
std::int32_t rfactor2Marker(std::span<const std::uint8_t> block);

struct Quaternion {
  double w, x, y, z;
};
// The vehicle's orientation matrix (rows m00 m01 m02, m10 ..., m20 ...) as a
// quaternion, taking the numerically safest of the four branches.
Quaternion matrixToQuaternion(const double m[3][3]);

// False, touching nothing, when the span is shorter than the block or the
// time stamp at offset 12 is not larger than `lastTimeStamp` (a NaN stamp is
// never larger). Otherwise remembers the stamp, writes accelerations,
// speeds (and the speed, the velocity's length), rates, rotation accelerations and the angles of
// the orientation, and runs the adding gravity split.
bool decodeRFactor2(std::span<const std::uint8_t> block, base::GameData& data,
                    double& lastTimeStamp);

}  // namespace vr::sources
