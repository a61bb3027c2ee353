#include "cueing/noise.h"

namespace vr::cueing {

namespace {
// 2^-32 as the float the generator output is scaled with.
constexpr float kInvTwoPow32 = 2.3283064e-10f;
// One engine tick in milliseconds.
constexpr float kTickMs = 2.0f;
}  // namespace

std::uint32_t noiseSeed(float seedParameter) {
  // -2^63 and 2^63 are exact floats; the cast is only defined strictly inside.
  constexpr float kTwoPow63 = 9223372036854775808.0f;
  if (!(seedParameter >= -kTwoPow63 && seedParameter < kTwoPow63)) return 0;  // NaN too
  const auto truncated = static_cast<std::int64_t>(seedParameter);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(truncated) & 0xFFFFFFFFu);
}

float NoiseLayer::drawSample() {
  const std::uint32_t u = generator();
  // float(u) can round up to 2^32, so the product reaches exactly 1.0.
  return (upper - lower) * (static_cast<float>(u) * kInvTwoPow32) + lower;
}

float NoiseLayer::nextNoise() {
  // A period shorter than one tick cannot be shown at a 2 ms rate: such
  // periods (including 0, negatives and -inf) behave as a period of one
  // tick, i.e. a fresh target every evaluation. Without this the glide
  // fraction would grow past 1 without bound, or divide by zero.
  const float p = period >= kTickMs ? period : kTickMs;
  clock += kTickMs;
  if (clock >= p) {
    clock -= p;
    previous = next;
    next = drawSample();
  }
  const float f = clock / p;
  return ((1.0f - f) * previous + f * next) * amplitude;
}

std::shared_ptr<NoiseLayer> createNoiseLayer(float amplitude, float period, float seedParameter) {
  auto layer = std::make_shared<NoiseLayer>();
  layer->amplitude = amplitude;
  layer->period = period;
  // The standard seeding leaves the read position at the end of the state,
  // so the first draw regenerates all 624 words.
  layer->generator.seed(noiseSeed(seedParameter));
  layer->clock = 0.0f;
  layer->previous = 0.0f;
  layer->next = layer->drawSample();
  return layer;
}

}  // namespace vr::cueing
