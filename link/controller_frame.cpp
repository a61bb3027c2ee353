#include "link/controller_frame.h"

#include <bit>

namespace vr::link {

namespace {

void putFloatLe(std::uint8_t* p, float v) {
  const auto bits = std::bit_cast<std::uint32_t>(v);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void putU32Be(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

}  // namespace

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
  if (f > 4294967296.0f) f = 4294967296.0f;
  const double d = f;
  if (d >= 4294967295.0) return 0xFFFFFFFFu;
  if (!(d >= 0.0)) return 0;  // NaN: converting it would be undefined
  return static_cast<std::uint32_t>(d);
}

void buildControllerFrame(const double* cueOutput, const RigAxisLimit* rigLimits,
                          std::uint8_t* frame) {
  frame[0] = 0xFC;
  frame[1] = 0xFC;
  for (int i = 0; i < kFrameRigAxes; ++i)
    putFloatLe(frame + 2 + 4 * i, limitRigAxis(cueOutput[i], rigLimits[i].min, rigLimits[i].max));
  putU32Be(frame + 26, frameCount(cueOutput[base::axisIndex(base::Axis::belt)]));
  putU32Be(frame + 30, frameCount(cueOutput[base::axisIndex(base::Axis::wind)]));
  frame[34] = 0x0A;
  frame[35] = 0x0D;
}

}  // namespace vr::link
