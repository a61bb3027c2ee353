/*
 * Packs motion outputs into the fixed 36-byte controller command and unpacks such a command again.
 * Both writers share the layout offsets and byte helpers and differ in how they treat an axis:
 * buildControllerFrame clamps it to the rig limits, while encodeControllerFrame expects a bounded
 * value and only replaces what a finite float cannot hold. Nothing here computes a check value.
 * The functions keep no state, so they depend only on the buffers passed in.
 */
#include "link/controller_frame.h"

#include <bit>
#include <cmath>
#include <limits>

namespace vr::link {

namespace {

void putFloatLe(std::uint8_t* p, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// The first byte takes the top eight bits, so 50 is stored as 00 00 00 32, the reverse of the axis
// floats.
void putU32Be(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

float getFloatLe(const std::uint8_t* p) {
  std::uint32_t bits = 0;
  for (int i = 3; i >= 0; --i) bits = bits << 8 | p[i];
  return std::bit_cast<float>(bits);
}

std::uint32_t getU32Be(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

}  // namespace

float frameAxis(double output) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Only NaN differs from itself. It has to go first, because both range tests below are false for
  // NaN and it would reach the cast.
  if (!(output == output)) return 0.0f;
  if (output > kMax) return std::numeric_limits<float>::max();
  if (output < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(output);
}

void encodeControllerFrame(const double* rigAxes, double belt, double wind, std::uint8_t* frame) {
  frame[0] = kControllerFrameHeader;
  frame[1] = kControllerFrameHeader;
  for (int i = 0; i < kFrameRigAxes; ++i)
    putFloatLe(frame + kFrameAxesAt + 4 * i, frameAxis(rigAxes[i]));
  putU32Be(frame + kFrameBeltAt, frameCount(belt));
  putU32Be(frame + kFrameWindAt, frameCount(wind));
  frame[kFrameEndAt] = 0x0A;
  frame[kFrameEndAt + 1] = 0x0D;
}

// Neither the header nor the last two bytes are examined, so the caller must already know that
// this is a whole controller frame.
void readControllerFrame(const std::uint8_t* frame, double* rigAxes, double& belt, double& wind) {
  for (int i = 0; i < kFrameRigAxes; ++i) {
    const float v = getFloatLe(frame + kFrameAxesAt + 4 * i);
    rigAxes[i] = std::isfinite(v) ? v : 0.0;
  }
  belt = getU32Be(frame + kFrameBeltAt);
  wind = getU32Be(frame + kFrameWindAt);
}

float limitRigAxis(double output, double min, double max) {
  const auto v = static_cast<float>(output);
  const auto lo = static_cast<float>(min);
  const auto hi = static_cast<float>(max);
  if (lo > v) return lo;
  return hi < v ? hi : v;
}

std::uint32_t frameCount(double output) {
  auto f = static_cast<float>(output);
  if (f < 0.0f) f = 0.0f;
  // 4294967295 has no exact float, so the cap is 2^32, one past the integer range, and the test on
  // the double below finishes the job. 1e12 is cut to 2^32 here and then returns 0xFFFFFFFF.
  if (f > 4294967296.0f) f = 4294967296.0f;
  const double d = f;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  if (!(d >= 0.0)) return 0;  // NaN: converting it would be undefined
  return static_cast<std::uint32_t>(d);
}

void buildControllerFrame(const double* cueOutput, const RigAxisLimit* rigLimits,
                          std::uint8_t* frame) {
  frame[0] = kControllerFrameHeader;
  frame[1] = kControllerFrameHeader;
  for (int i = 0; i < kFrameRigAxes; ++i)
    putFloatLe(frame + kFrameAxesAt + 4 * i,
               limitRigAxis(cueOutput[i], rigLimits[i].min, rigLimits[i].max));
  putU32Be(frame + kFrameBeltAt, frameCount(cueOutput[base::axisIndex(base::Axis::belt)]));
  putU32Be(frame + kFrameWindAt, frameCount(cueOutput[base::axisIndex(base::Axis::wind)]));
  frame[kFrameEndAt] = 0x0A;
  frame[kFrameEndAt + 1] = 0x0D;
}

}  // namespace vr::link
