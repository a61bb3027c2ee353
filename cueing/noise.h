// Smooth seeded noise for the NOISE filter: a new random target every
// `period` milliseconds, with a linear glide from the previous target to the
// new one, so the signal is repeatable for a seed and has no steps.
//
// Each NOISE node owns one layer; only the game-source thread advances it
// (once per 2 ms tick), so it needs no lock.
#pragma once

#include <cstdint>
#include <memory>
#include <random>

namespace vr::cueing {

class NoiseLayer {
 public:
  // The noise term for one evaluation; advances the clock by one 2 ms tick.
  // Allocation-free.
  float nextNoise();
  // One random target in [lower, upper] from the next generator output.
  float drawSample();

  float amplitude = 0.0f;
  float period = 0.0f;  // milliseconds between targets, as written by the user
  float clock = 0.0f;   // milliseconds since the current glide began
  float previous = 0.0f;
  float next = 0.0f;
  std::mt19937 generator;
  float lower = -1.0f;
  float upper = 1.0f;
};

// The generator seed for a NOISE seed parameter: the parameter truncated
// toward zero to a signed 64-bit integer, low 32 bits of that; NaN and
// values outside the 64-bit range give 0.
std::uint32_t noiseSeed(float seedParameter);

// Builds the layer of a NOISE node and draws its first target.
std::shared_ptr<NoiseLayer> createNoiseLayer(float amplitude, float period, float seedParameter);

}  // namespace vr::cueing
