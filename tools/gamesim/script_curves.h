#pragma once
// The curve the scripted flight and lap ease every change along: 0 before
// a, 1 after b, a smooth S in between; and its slope (per second), which
// the scripts use as the rate of what they ease.
namespace vr::gamesim {

inline double smooth(double t, double a, double b) {
  if (t <= a) return 0;
  if (t >= b) return 1;
  const double x = (t - a) / (b - a);
  return x * x * (3 - 2 * x);
}

inline double smoothSlope(double t, double a, double b) {
  if (t <= a || t >= b) return 0;
  const double x = (t - a) / (b - a);
  return 6 * x * (1 - x) / (b - a);
}

}  // namespace vr::gamesim
