#include "sources/iracing_decoder.h"

#include <cstring>
#include <string_view>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

using namespace base;

constexpr double kPiLong = 3.141592653589793;
double toDeg(double r) { return r / kPiLong * 180.0; }

std::int32_t i32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(loadU32(b, at));
}

// [offset, offset + length) inside a view of `size` bytes, without overflow.
bool inside(std::uint64_t offset, std::uint64_t length, std::size_t size) {
  return offset <= size && length <= size - offset;
}

enum Wanted {
  kLat,
  kLong,
  kVert,
  kYawRate,
  kRollRate,
  kPitchRate,
  kYaw,
  kRoll,
  kPitch,
  kSpeed,
  kWanted
};
// Views of string literals: the NUL after each name is there to compare.
constexpr std::string_view kNames[kWanted] = {"LatAccel", "LongAccel", "VertAccel", "YawRate",
                                              "RollRate", "PitchRate", "Yaw",       "Roll",
                                              "Pitch",    "Speed"};
static_assert(kNames[kPitchRate].size() < kIRacingVarNameLength);

// The 32 name characters of a table entry equal wanted name w: as every
// wanted name is shorter than 32, its characters and then a NUL.
bool nameIs(std::span<const std::uint8_t> entryName, int w) {
  return entryName[0] == static_cast<std::uint8_t>(kNames[w][0]) &&
         std::memcmp(entryName.data(), kNames[w].data(), kNames[w].size() + 1) == 0;
}

}  // namespace

bool parseIRacingHeader(std::span<const std::uint8_t> view, std::size_t copyCapacity,
                        IRacingLayout& out) {
  if (view.size() < iracing::kStatus + 4) return false;
  out = {};
  out.connected = (i32(view, iracing::kStatus) & 1) != 0;
  if (!out.connected) return true;
  if (view.size() < kIRacingBufferTable) return false;
  const std::int32_t varCount = i32(view, iracing::kVarCount);
  const std::int32_t varTable = i32(view, iracing::kVarTable);
  const std::int32_t bufferCount = i32(view, iracing::kBufferCount);
  const std::int32_t bufferLength = i32(view, iracing::kBufferLength);
  if (varCount < 0 || varTable < 0 || bufferCount < 1 || bufferLength < 0) return false;
  if (!inside(kIRacingBufferTable, std::uint64_t{kIRacingBufferEntry} * std::uint64_t(bufferCount),
              view.size()))
    return false;
  if (!inside(std::uint64_t(varTable), kIRacingVarEntry * std::uint64_t(varCount), view.size()))
    return false;
  if (static_cast<std::uint64_t>(bufferLength) > copyCapacity) return false;

  std::size_t latest = 0;
  std::int32_t latestTick = i32(view, kIRacingBufferTable + iracing::kBufferTickCount);
  for (std::size_t i = 1; i < static_cast<std::size_t>(bufferCount); ++i) {
    const std::int32_t tick =
        i32(view, kIRacingBufferTable + kIRacingBufferEntry * i + iracing::kBufferTickCount);
    if (tick > latestTick) {
      latestTick = tick;
      latest = i;
    }
  }
  const std::int32_t offset =
      i32(view, kIRacingBufferTable + kIRacingBufferEntry * latest + iracing::kBufferOffset);
  if (offset < 0 || !inside(std::uint64_t(offset), std::uint64_t(bufferLength), view.size()))
    return false;
  out.latestTick = latestTick;
  out.latestOffset = static_cast<std::size_t>(offset);
  out.bufferLength = static_cast<std::size_t>(bufferLength);
  out.varTable = static_cast<std::size_t>(varTable);
  out.varCount = static_cast<std::size_t>(varCount);
  return true;
}

IRacingRead decodeIRacing(std::span<const std::uint8_t> view, std::span<std::uint8_t> copy,
                          std::int32_t& lastTickCount, GameData& data) {
  IRacingLayout h;
  if (!parseIRacingHeader(view, copy.size(), h)) return IRacingRead::kMalformed;
  if (!h.connected) {
    lastTickCount = kIRacingNoTick;
    return IRacingRead::kStopped;
  }
  if (h.latestTick < lastTickCount) {
    lastTickCount = h.latestTick;
    return IRacingRead::kRestarted;
  }
  if (h.latestTick == lastTickCount) return IRacingRead::kSame;

  // The simulator keeps writing the other buffers; a private copy of the
  // latest keeps its variables from one moment.
  if (h.bufferLength > 0) std::memcpy(copy.data(), view.data() + h.latestOffset, h.bufferLength);
  lastTickCount = h.latestTick;
  const std::span<const std::uint8_t> buffer(copy.data(), h.bufferLength);

  // One walk over the table; the first entry of each name decides.
  std::size_t offsetOf[kWanted] = {};
  bool seen[kWanted] = {};
  bool usable[kWanted] = {};
  int left = kWanted;
  for (std::size_t e = 0; e < h.varCount && left > 0; ++e) {
    const std::size_t at = h.varTable + kIRacingVarEntry * e;
    const auto name = view.subspan(at + kIRacingVarName, kIRacingVarNameLength);
    for (int w = 0; w < kWanted; ++w) {
      if (seen[w] || !nameIs(name, w)) continue;
      seen[w] = true;
      --left;
      const std::int32_t off = i32(view, at + iracing::kVarOffset);
      usable[w] = off >= 0 && inside(std::uint64_t(off), 4, h.bufferLength);
      offsetOf[w] = usable[w] ? static_cast<std::size_t>(off) : 0;
      break;
    }
  }
  const auto value = [&](int w) { return static_cast<double>(loadF32(buffer, offsetOf[w])); };
  double* v = data.values;
  // The simulator's frame: x forward, y left, z up; Pitch turns the nose
  // down, Roll the right side down, Yaw to the left, and each rate has the
  // sign of its angle's change (the recorded session shows it). The
  // engine's pitch is nose up, so Pitch and PitchRate are both negated.
  // The rates stay in rad/s; only the angles become degrees.
  if (usable[kYawRate]) v[yaw_speed] = value(kYawRate);
  if (usable[kRollRate]) v[roll_speed] = value(kRollRate);
  if (usable[kPitchRate]) v[pitch_speed] = -value(kPitchRate);
  if (usable[kYaw]) v[yaw_position] = toDeg(value(kYaw));
  if (usable[kRoll]) v[roll_position] = toDeg(value(kRoll));
  if (usable[kPitch]) v[pitch_position] = -toDeg(value(kPitch));
  if (usable[kSpeed]) v[speed] = value(kSpeed);
  // The accelerations are what an accelerometer in the car reads, gravity
  // included: standing still on a slope LatAccel (left) is g cos(pitch)
  // sin(roll), LongAccel g sin(pitch) and VertAccel the split's vertical
  // component. So the removing split leaves the car's own accelerations:
  // 0 at rest on any slope, -LatAccel in a level corner as before.
  if (usable[kLat]) {
    computeGravity(data);
    v[lateral_accel_g] = lateralWithGravityFromFelt(data, -value(kLat));
  }
  if (usable[kLong]) v[longitu_accel_g] = value(kLong);
  if (usable[kVert]) v[vertica_accel_g] = value(kVert);
  return IRacingRead::kNewBuffer;
}

}  // namespace vr::sources
