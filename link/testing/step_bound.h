#pragma once
// The step bound that every test with a rig stand-in applies to the
// controller frames it received: between two successive frames no output
// moves further than
//
//   (|travel| x frame time / fade time  +  live step) x 1.05
//
// where travel is how far that output goes over the whole transition (the
// largest minus the smallest value among the frames checked) and the live
// step is what the filters themselves make of live telemetry from one frame
// to the next (the test measures it on frames without a transition, or
// knows it from its own signal). The two add up: a fade toward a target
// that live telemetry moves takes its fade step and the target's step in
// the same frame (on a loaded machine, where ticks run long, both are at
// their largest at once). The 5 % covers a fade whose distance at a moment
// is a little more than the travel the frames show, when the target has
// moved back by the end. A fade from a pose the rig never had, a
// limit that takes effect in one frame, a device test that snaps the other
// outputs to 0 break it by orders of magnitude; a fade over the fade time
// never does.
//
// The frame time defaults to the longest one the engine's fade step takes
// (10 ms: the loop caps the measured tick at that, so a loaded machine or a
// sanitizer build, whose ticks run long, still holds the bound); a test that
// drives the ticks itself passes its own.
//
// Header-only, without gtest or the platform: gtest programs check frames
// decoded from bytes, and the scripts and Python tests check rigsim's log
// through step_check (beside this file), so all apply one check.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vr::link::testing {

// What a controller frame moves: the six rig axes, the belt and the wind.
inline constexpr int kFrameOutputs = 8;
using FrameOutputs = std::array<double, kFrameOutputs>;
inline constexpr std::array<const char*, kFrameOutputs> kFrameOutputNames = {
    "sway", "surge", "heave", "yaw", "roll", "pitch", "belt", "wind"};

inline constexpr double kLongestFadeStepMs = 10.0;
inline constexpr double kDefaultFadeMs = 4000.0;
inline constexpr double kStepSlack = 1.05;

// How finely a step is seen: rigsim prints the axes with four decimals (a
// step read from its log can be off by 1e-4), and the belt and wind are
// whole counts, so a fade step of a fraction can move them by one.
inline constexpr FrameOutputs kStepResolution = {2e-4, 2e-4, 2e-4, 2e-4, 2e-4, 2e-4, 1.0, 1.0};

struct StepBound {
  double fadeMs = kDefaultFadeMs;
  double frameMs = kLongestFadeStepMs;
  FrameOutputs live{};  // per output: the largest step live telemetry makes
  // How far each output goes over the whole transition, when the frames
  // show only part of it (a transition stopped on the way); measured from
  // the frames when not given.
  std::optional<FrameOutputs> travel;
};

// The outputs of a 36-byte controller frame (FC FC, six little-endian
// floats, belt and wind as big-endian counts).
inline FrameOutputs frameOutputs(const std::uint8_t* frame) {
  FrameOutputs out{};
  for (int k = 0; k < 6; ++k) {
    const std::uint32_t bits =
        std::uint32_t{frame[2 + 4 * k]} | std::uint32_t{frame[3 + 4 * k]} << 8 |
        std::uint32_t{frame[4 + 4 * k]} << 16 | std::uint32_t{frame[5 + 4 * k]} << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    out[static_cast<std::size_t>(k)] = f;
  }
  for (int k = 0; k < 2; ++k) {
    const std::uint8_t* p = frame + 26 + 4 * k;
    out[static_cast<std::size_t>(6 + k)] = static_cast<double>(
        std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3]);
  }
  return out;
}

// One line of rigsim's log: "rigsim COM7: FC sway S surge S heave S yaw S
// roll S pitch S belt B wind W" (anything after it ignored); nullopt for
// every other line. "nan" and "inf" read as such, so the check sees them.
inline std::optional<FrameOutputs> rigsimFrame(std::string_view line) {
  const std::size_t at = line.find(" FC sway ");
  if (at == std::string_view::npos) return std::nullopt;
  std::string rest(line.substr(at + 4));
  FrameOutputs out{};
  const char* p = rest.c_str();
  for (int k = 0; k < kFrameOutputs; ++k) {
    const char* name = kFrameOutputNames[static_cast<std::size_t>(k)];
    while (*p == ' ') ++p;
    const std::size_t n = std::strlen(name);
    if (std::strncmp(p, name, n) != 0 || p[n] != ' ') return std::nullopt;
    p += n;
    char* end = nullptr;
    out[static_cast<std::size_t>(k)] = std::strtod(p, &end);
    if (end == p) return std::nullopt;
    p = end;
  }
  return out;
}

// The largest step of each output between successive frames.
inline FrameOutputs largestSteps(std::span<const FrameOutputs> frames) {
  FrameOutputs m{};
  for (std::size_t i = 1; i < frames.size(); ++i)
    for (std::size_t k = 0; k < kFrameOutputs; ++k)
      m[k] = std::max(m[k], std::fabs(frames[i][k] - frames[i - 1][k]));
  return m;
}

// How far each output travels over the frames: largest minus smallest.
inline FrameOutputs travel(std::span<const FrameOutputs> frames) {
  FrameOutputs t{};
  if (frames.empty()) return t;
  for (std::size_t k = 0; k < kFrameOutputs; ++k) {
    double lo = frames[0][k], hi = frames[0][k];
    for (const FrameOutputs& f : frames) {
      lo = std::min(lo, f[k]);
      hi = std::max(hi, f[k]);
    }
    t[k] = hi - lo;
  }
  return t;
}

// The step each output may take between two of these frames.
inline FrameOutputs allowedSteps(std::span<const FrameOutputs> frames, const StepBound& b) {
  const FrameOutputs t = b.travel ? *b.travel : travel(frames);
  FrameOutputs a{};
  for (std::size_t k = 0; k < kFrameOutputs; ++k)
    a[k] = (t[k] * b.frameMs / b.fadeMs + b.live[k]) * kStepSlack + kStepResolution[k];
  return a;
}

// "" when every frame is finite and every step within the bound; otherwise
// the first frame that breaks it, e.g. "frame 812: surge 16.2800 -> 9.0300,
// a step of 7.2500 where 0.0235 is allowed (travel 9.3900 over a 4000 ms
// fade, live step 0.0400)".
inline std::string stepBoundViolation(std::span<const FrameOutputs> frames, const StepBound& b) {
  char text[256];
  for (std::size_t i = 0; i < frames.size(); ++i)
    for (std::size_t k = 0; k < kFrameOutputs; ++k)
      if (!std::isfinite(frames[i][k])) {
        std::snprintf(text, sizeof text, "frame %zu: %s is %f", i, kFrameOutputNames[k],
                      frames[i][k]);
        return text;
      }
  const FrameOutputs allowed = allowedSteps(frames, b);
  const FrameOutputs t = b.travel ? *b.travel : travel(frames);
  for (std::size_t i = 1; i < frames.size(); ++i)
    for (std::size_t k = 0; k < kFrameOutputs; ++k) {
      const double step = std::fabs(frames[i][k] - frames[i - 1][k]);
      if (step > allowed[k]) {
        std::snprintf(
            text, sizeof text,
            "frame %zu: %s %.4f -> %.4f, a step of %.4f where %.4f is allowed (travel %.4f over a "
            "%.0f ms fade, live step %.4f)",
            i, kFrameOutputNames[k], frames[i - 1][k], frames[i][k], step, allowed[k], t[k],
            b.fadeMs, b.live[k]);
        return text;
      }
    }
  return "";
}

// "sway 0.0123 surge 0.0400 ... wind 1" for a report.
inline std::string describeSteps(const FrameOutputs& steps) {
  std::string s;
  char v[64];
  for (std::size_t k = 0; k < kFrameOutputs; ++k) {
    std::snprintf(v, sizeof v, "%s%s %.4f", k ? " " : "", kFrameOutputNames[k], steps[k]);
    s += v;
  }
  return s;
}

}  // namespace vr::link::testing
