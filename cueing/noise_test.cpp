#include "cueing/noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace vr::cueing {
namespace {

// The target a layer makes of one generator output.
float targetOf(std::uint32_t u) { return 2.0f * (static_cast<float>(u) * 2.3283064e-10f) - 1.0f; }

std::vector<float> run(NoiseLayer& layer, int n) {
  std::vector<float> out;
  for (int i = 0; i < n; ++i) out.push_back(layer.nextNoise());
  return out;
}

TEST(NoiseSeed, TruncatesToLow32BitsAndRejectsOutOfRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float seed;
    std::uint32_t expected;
  } cases[] = {
      {7.0f, 7u},
      {7.9f, 7u},
      {-7.9f, 4294967289u},  // truncation toward zero, then two's complement
      {-1.0f, 4294967295u},
      {0.0f, 0u},
      {4294967808.0f, 512u},          // 2^32 + 512: only the low 32 bits count
      {-9223372036854775808.0f, 0u},  // -2^63 is still in range
      {9223372036854775808.0f, 0u},   // 2^63 is not
      {1e19f, 0u},
      {-1e19f, 0u},
      {inf, 0u},
      {-inf, 0u},
      {nan, 0u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seed);
    EXPECT_EQ(noiseSeed(c.seed), c.expected);
  }
}

// Published MT19937 outputs: for seed 5489 the sequence starts 3499211612,
// 581869302, 3890346734, 3586334585 and its 10000th output is 4123659995;
// for seed 1 it starts 1791095845.
TEST(NoiseLayer, DrawsPublishedMt19937Sequence) {
  auto layer = createNoiseLayer(1.0f, 2.0f, 5489.0f);
  EXPECT_EQ(layer->next, targetOf(3499211612u));
  // Period 2: every evaluation returns the target drawn one evaluation earlier.
  EXPECT_EQ(layer->nextNoise(), targetOf(3499211612u));
  EXPECT_EQ(layer->nextNoise(), targetOf(581869302u));
  EXPECT_EQ(layer->nextNoise(), targetOf(3890346734u));
  EXPECT_EQ(layer->next, targetOf(3586334585u));
  layer->generator.discard(10000 - 5);  // 4 drawn so far; the next is the 10000th
  EXPECT_EQ(layer->generator(), 4123659995u);

  EXPECT_EQ(createNoiseLayer(1.0f, 2.0f, 1.0f)->next, targetOf(1791095845u));
}

TEST(NoiseLayer, SeedRuleReachesTheGenerator) {
  // 7.9 and 7 seed alike.
  auto a = createNoiseLayer(1.0f, 100.0f, 7.9f);
  auto b = createNoiseLayer(1.0f, 100.0f, 7.0f);
  EXPECT_EQ(run(*a, 2000), run(*b, 2000));
  // -1 seeds with 4294967295.
  std::mt19937 reference(4294967295u);
  EXPECT_EQ(createNoiseLayer(1.0f, 2.0f, -1.0f)->next, targetOf(reference()));
}

TEST(NoiseLayer, GlidesLinearlyFromZeroToTheFirstTarget) {
  auto layer = createNoiseLayer(3.0f, 100.0f, 7.0f);
  const float first = layer->next;
  ASSERT_NE(first, 0.0f);
  const std::vector<float> out = run(*layer, 51);
  EXPECT_FLOAT_EQ(out[0], 0.02f * first * 3.0f);
  EXPECT_FLOAT_EQ(out[24], 0.5f * first * 3.0f);
  EXPECT_EQ(out[49], first * 3.0f);  // after 50 evaluations the glide has arrived
  for (int i = 1; i < 49; ++i)       // steady steps in between: no jumps
    EXPECT_NEAR(out[i] - out[i - 1], 0.02f * first * 3.0f, 1e-5f) << i;
  EXPECT_EQ(layer->previous, first);
}

TEST(NoiseLayer, SameSeedSameSequenceAcrossStateRegeneration) {
  auto a = createNoiseLayer(1.0f, 4.0f, 7.0f);
  auto b = createNoiseLayer(1.0f, 4.0f, 7.0f);
  const std::vector<float> sa = run(*a, 5000);  // > 624 draws: state regenerated
  EXPECT_EQ(sa, run(*b, 5000));
  for (float v : sa) {
    EXPECT_GE(v, -1.0f);
    EXPECT_LE(v, 1.0f);
  }
  auto other = createNoiseLayer(1.0f, 4.0f, 8.0f);
  EXPECT_NE(sa, run(*other, 5000));
}

TEST(NoiseLayer, ZeroAmplitudeAddsExactlyZero) {
  auto layer = createNoiseLayer(0.0f, 100.0f, 7.0f);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(layer->nextNoise(), 0.0f) << i;
}

// A period shorter than one tick behaves as a period of one tick: a new
// target every evaluation, output bounded by the amplitude.
TEST(NoiseLayer, PeriodBelowOneTickActsAsOneTick) {
  const float inf = std::numeric_limits<float>::infinity();
  auto reference = createNoiseLayer(2.0f, 2.0f, 7.0f);
  const std::vector<float> expected = run(*reference, 3000);
  for (float period : {1.999f, 1.0f, 0.5f, 0.0f, -0.0f, -2.0f, -1000.0f, -inf}) {
    SCOPED_TRACE(period);
    auto layer = createNoiseLayer(2.0f, period, 7.0f);
    const std::vector<float> out = run(*layer, 3000);
    EXPECT_EQ(out, expected);
    for (float v : out) ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 2.0f);
  }
}

TEST(NoiseLayer, InfinitePeriodStaysAtTheStart) {
  auto layer = createNoiseLayer(1.0f, std::numeric_limits<float>::infinity(), 7.0f);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(layer->nextNoise(), 0.0f);
}

}  // namespace
}  // namespace vr::cueing
