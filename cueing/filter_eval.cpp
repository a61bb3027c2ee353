// Per-sample evaluation of a parsed chain. Runs on the game-source thread,
// 32 chains per 2 ms tick: nothing here allocates, and the only locks are
// the short per-node ones around reading a link.
#include <algorithm>
#include <cmath>

#include "cueing/filter.h"
#include "cueing/noise.h"

namespace vr::cueing {

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
constexpr double kTickSeconds = 0.002;

struct Scales {
  double value;
  double lowPass;
  double highPass;
};

// Reflections the written loop may take before the closed form takes over.
// Angles a few turns past the bound settle in a handful.
constexpr int kMaxReflections = 64;

bool outside(double x, double b) { return x > b || x < -b; }

void reflect(double& x, double b) {
  if (x > 0)
    x = 2 * b - x;
  else
    x = -2 * b - x;
}

// Folds x back into [-b, b] by reflecting at the bounds. The plain loop
// never ends for b <= 0, for infinite x, or for x so large that 2b - x
// rounds to -x; past kMaxReflections it is replaced by a closed form:
//  - b <= 0: there is no interval to fold into; the result is 0.
//  - otherwise: every two reflections subtract 4b, so x is first reduced
//    with the exact fmod(x, 4b) and the remainder (within 4b of 0) is folded
//    by the same loop. Infinite x gives NaN, as NaN input does.
double rollover(double x, double b) {
  for (int i = 0; i < kMaxReflections; ++i) {
    if (!outside(x, b)) return x;
    reflect(x, b);
  }
  if (!outside(x, b)) return x;
  if (!(b > 0)) return 0.0;
  x = std::fmod(x, 4 * b);
  for (int i = 0; i < 4 && outside(x, b); ++i) reflect(x, b);
  return std::clamp(x, -b, b);  // guards rounding at a huge b; NaN passes
}

double logistic(double x, double L, double k) {
  if (std::fabs(L) < 1e-9) L = std::copysign(1e-9, L);
  const double q = L / 100;
  const double r = 0.0002 / (q * q);
  const double u = std::clamp(k * x, -1e6, 1e6);
  const double h = 0.5 * L;
  return 2 * (L / (1 + (L / h - 1) * std::exp(-r * L * u)) - h);
}

// SPIKE, EDYNLP and LDYNLP: steps within the threshold pass straight
// through, larger ones are damped the more the further they exceed it.
double dynamicLowPass(FilterSys& n, double x, int kind) {
  const double s = n.state;
  const double d = x - s;
  const double threshold = n.p1;
  if (std::fabs(d) > threshold) {
    const double excess = std::fabs(d) - threshold;
    double power;
    if (kind == 2)
      power = excess * excess;
    else if (kind == 1)
      power = excess;
    else
      power = std::pow(excess, static_cast<double>(n.p3));
    const double w = power * static_cast<double>(n.p2);
    n.state = static_cast<float>(s + d / std::max(1.0, w));
    return n.state;
  }
  n.state = static_cast<float>(x);
  return x;
}

double apply(FilterSys& n, double x, const Scales& scales) {
  const double p1 = n.p1;
  const double p2 = n.p2;
  switch (n.kind) {
    case FilterKind::Value: return x * scales.value;
    case FilterKind::Emalp: {
      double d = p1 * scales.lowPass;
      if (std::fabs(d) < 1) d = 1;
      const double s = n.state;
      n.state = static_cast<float>(s + (x - s) / d);
      return n.state;
    }
    case FilterKind::Emahp: {
      double d = p1 * scales.highPass;
      if (std::fabs(d) < 1) d = 1;
      const double s = n.state;
      n.state = static_cast<float>(s + (x - s) / d);
      return x - static_cast<double>(n.state);
    }
    case FilterKind::Mul:
    case FilterKind::Gain: return x * p1;
    case FilterKind::Logistic: return logistic(x, p1, p2);
    case FilterKind::Crop: return std::max(p1, std::min(p2, x));
    case FilterKind::Rollover: return rollover(x, p1);
    case FilterKind::Remap: {
      const double inLo = p1, inHi = p2, outLo = n.p3, outHi = n.p4;
      if (std::fabs(inHi - inLo) > 1e-9)
        return (x - inLo) * ((outHi - outLo) / (inHi - inLo)) + outLo;
      return x;
    }
    case FilterKind::Noise: return n.noise ? x + static_cast<double>(n.noise->nextNoise()) : x;
    case FilterKind::Bitscale:
      if (std::fabs(p1) < 1e-9) return 0.0;
      if (x < 0) return 0.0;
      return std::min(p1, x) / p1 * p2;
    case FilterKind::BitscaleSigned:
      if (std::fabs(p1) < 1e-9) return 0.0;
      return std::min(p1, std::max(-p1, x)) / p1 * p2;
    case FilterKind::Sinus: {
      n.state = static_cast<float>(n.state + p2 * kTwoPi * kTickSeconds);
      // Wrapped both ways: with a negative frequency an unwrapped phase
      // would lose float precision over hours (the sine slows, then
      // freezes) or, at extreme frequencies, overflow to -inf and give NaN.
      // fmod keeps the sign, so positive phases wrap exactly as before.
      if (n.state > kTwoPi || n.state < -kTwoPi)
        n.state = static_cast<float>(std::fmod(double(n.state), kTwoPi));
      return std::sin(double(n.state)) * p1;
    }
    case FilterKind::Abs: return std::fabs(x);
    case FilterKind::SetValue: return p1;
    case FilterKind::Add: return x + p1;
    case FilterKind::Spike: return dynamicLowPass(n, x, 0);
    case FilterKind::Edynlp: return dynamicLowPass(n, x, 2);
    case FilterKind::Ldynlp: return dynamicLowPass(n, x, 1);
  }
  return x;  // a kind outside the table passes its input on
}

}  // namespace

double evaluate(FilterSys& handle, double input, double valueScale, double lowPassScale,
                double highPassScale) {
  if (!handle.valid.load(std::memory_order_acquire)) return 0.0;
  const Scales scales{valueScale, lowPassScale, highPassScale};

  FilterSys* node = &innermostNode(handle);

  double x = input;
  for (;;) {
    x = apply(*node, x, scales);
    if (node == &handle) break;  // never walk past the chain this call was given
    FilterSys* above;
    {
      std::lock_guard<std::mutex> lock(node->mutex);
      above = node->outer;
    }
    if (above == nullptr) break;
    node = above;
  }
  return x;
}

double evaluate(const std::shared_ptr<FilterSys>& handle, double input, double valueScale,
                double lowPassScale, double highPassScale) {
  if (!handle) return 0.0;
  return evaluate(*handle, input, valueScale, lowPassScale, highPassScale);
}

}  // namespace vr::cueing
