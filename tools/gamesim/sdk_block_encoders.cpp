// The blocks laid out by offsets they carry or by a plug-in: iRacing's
// telemetry mapping (header, variable table, rotating data buffers), the
// block our rFactor 2 plug-in writes (doubles and an orientation matrix) and
// Le Mans Ultimate's, whose player record has rFactor 2's layout.
#include <cmath>
#include <cstring>

#include "tools/gamesim/racing_encoders.h"

namespace vr::gamesim {

namespace {

using namespace base;

double rad(double deg) { return degToRad(deg); }

// iRacing: three data buffers of ten floats, a new one each frame, the
// way the simulator rotates them. The simulator's frame is x forward, y
// left, z up; Pitch is nose down, each rate the change of its angle, and
// the accelerations are an accelerometer's, gravity included.
constexpr std::size_t kVarTable = 112;
constexpr std::size_t kVarEntry = 144;
constexpr std::size_t kBuffers = 3;
constexpr std::size_t kBufferAt = 4096;
constexpr std::size_t kBufferStride = 4096;
constexpr std::size_t kVarCount = 10;
constexpr std::int32_t kBufferLength = 4 * kVarCount;

struct IRacingVar {
  const char* name;
  const char* unit;
};
constexpr IRacingVar kVars[kVarCount] = {
    {"LatAccel", "m/s^2"}, {"LongAccel", "m/s^2"}, {"VertAccel", "m/s^2"}, {"YawRate", "rad/s"},
    {"RollRate", "rad/s"}, {"PitchRate", "rad/s"}, {"Yaw", "rad"},         {"Roll", "rad"},
    {"Pitch", "rad"},      {"Speed", "m/s"},
};

void iracing(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> views[2]) {
  const double* v = c.values;
  std::span<std::uint8_t> b = views[0];
  putI32(b, 0, 2);   // version
  putI32(b, 4, 1);   // connected
  putI32(b, 8, 60);  // tick rate
  putI32(b, 24, static_cast<std::int32_t>(kVarCount));
  putI32(b, 28, kVarTable);
  putI32(b, 32, kBuffers);
  putI32(b, 36, kBufferLength);
  for (std::size_t i = 0; i < kVarCount; ++i) {
    const std::size_t at = kVarTable + kVarEntry * i;
    putI32(b, at, 4);  // float
    putI32(b, at + 4, static_cast<std::int32_t>(4 * i));
    putI32(b, at + 8, 1);
    std::memcpy(&b[at + 16], kVars[i].name, std::strlen(kVars[i].name));
    std::memcpy(&b[at + 112], kVars[i].unit, std::strlen(kVars[i].unit));
  }
  // Gravity's part along the left axis is felt as g cos(pitch) sin(roll);
  // the car's own acceleration to the right counts against it.
  const double latAccel = v[lateral_gravi] - v[lateral_accel];
  const double values[kVarCount] = {latAccel,
                                    v[longitu_accel_g],
                                    v[vertica_accel_g],
                                    v[yaw_speed],
                                    v[roll_speed],
                                    -v[pitch_speed],
                                    rad(wrapDeg(v[yaw_position])),
                                    rad(v[roll_position]),
                                    -rad(v[pitch_position]),
                                    v[speed]};
  const std::size_t slot = frame % kBuffers;
  const std::size_t data = kBufferAt + kBufferStride * slot;
  for (std::size_t i = 0; i < kVarCount; ++i) putF32(b, data + 4 * i, values[i]);
  // The data first, then its tick: a reader that sees the tick sees it whole.
  putI32(b, 52 + 16 * slot, static_cast<std::int32_t>(data));
  putI32(b, 48 + 16 * slot, static_cast<std::int32_t>(frame + 1));
}

// rFactor 2: the angles as a rotation, heading about y, then attitude
// about z, then bank about x, for the matrix the plug-in copies out of the
// game.
void rfactor2(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> views[2]) {
  const double* v = c.values;
  std::span<std::uint8_t> b = views[0];
  putI32(b, 0, 0);                    // valid
  putF64(b, 12, (frame + 1) / 60.0);  // time stamp, rising
  putF64(b, 184, -v[lateral_speed]);
  putF64(b, 192, v[vertica_speed]);
  putF64(b, 200, -v[longitu_speed]);
  putF64(b, 208, -v[lateral_accel]);
  putF64(b, 216, v[vertica_accel]);
  putF64(b, 224, -v[longitu_accel]);
  const double h = rad(-wrapDeg(v[yaw_position])) / 2, a = rad(v[roll_position]) / 2,
               k = rad(v[pitch_position]) / 2;
  const double c1 = std::cos(h), s1 = std::sin(h), c2 = std::cos(a), s2 = std::sin(a),
               c3 = std::cos(k), s3 = std::sin(k);
  const double w = c1 * c2 * c3 - s1 * s2 * s3, x = s1 * s2 * c3 + c1 * c2 * s3,
               y = s1 * c2 * c3 + c1 * s2 * s3, z = c1 * s2 * c3 - s1 * c2 * s3;
  const double m[9] = {1 - 2 * (y * y + z * z), 2 * (x * y - z * w),     2 * (x * z + y * w),
                       2 * (x * y + z * w),     1 - 2 * (x * x + z * z), 2 * (y * z - x * w),
                       2 * (x * z - y * w),     2 * (y * z + x * w),     1 - 2 * (x * x + y * y)};
  for (std::size_t i = 0; i < 9; ++i) putF64(b, 232 + 8 * i, m[i]);
  putF64(b, 304, rad(v[pitch_speed]));
  putF64(b, 312, -rad(v[yaw_speed]));
  putF64(b, 320, rad(v[roll_speed]));
  putF64(b, 328, rad(v[pitch_accel]));
  putF64(b, 336, -rad(v[yaw_accel]));
  putF64(b, 344, rad(v[roll_accel]));
}

// Le Mans Ultimate: its own block with every car on track; the lap is the
// third of four active cars, the others parked in the pit lane (all zero
// but a level orientation), so a reader that took the wrong record would
// show a car at rest.
constexpr std::size_t kLmuTelemetry = 128464, kLmuRecords = kLmuTelemetry + 4, kLmuRecord = 1888,
                      kLmuPlayer = 2;
void lmu(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> views[2]) {
  std::span<std::uint8_t> b = views[0];
  putI32(b, 64, 1300);  // game version
  b[kLmuTelemetry] = 4;
  b[kLmuTelemetry + 1] = kLmuPlayer;
  b[kLmuTelemetry + 2] = 1;  // the player has a vehicle
  for (std::size_t i = 0; i < 4; ++i) {
    std::span<std::uint8_t> r = b.subspan(kLmuRecords + i * kLmuRecord, kLmuRecord);
    if (i == kLmuPlayer) {
      std::span<std::uint8_t> one[2] = {r, {}};
      rfactor2(c, frame, one);
    } else {
      for (std::size_t k : {0, 4, 8}) putF64(r, 232 + 8 * k, 1.0);
      putF64(r, 12, (frame + 1) / 60.0);
    }
  }
}

}  // namespace

const RacingEncoder lmuEncoder{
    .blocks = {{"LMU_Data", 324820}},
    .write = lmu,
    .carried = kAngles | kAccels | kSpeeds | kRates | kAngularAccels | kSpeed};
const RacingEncoder iracingEncoder{.blocks = {{"Local\\IRSDKMemMapFileName", 1 << 20}},
                                   .write = iracing,
                                   .carried = kAngles | kAccelsWithG | kRates | kSpeed,
                                   .ratesInRadians = true};
const RacingEncoder rfactor2Encoder{
    .blocks = {{"Local\\Vellorapid_rf2_data", 1888}},
    .write = rfactor2,
    .carried = kAngles | kAccels | kSpeeds | kRates | kAngularAccels | kSpeed};

}  // namespace vr::gamesim
