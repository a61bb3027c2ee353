#include "tools/host/device_test.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tools/host/library.h"

namespace vr::host {

namespace {

std::string number(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", v);
  return b;
}

}  // namespace

std::string checkPlan(const DeviceTestPlan& p) {
  if (p.axis < 0 || p.axis > 5) return "axis " + std::to_string(p.axis) + " out of range 0-5";
  if (!std::isfinite(p.amplitude) || p.amplitude <= 0 || p.amplitude > kDeviceTestLargest)
    return "amplitude must be a number above 0 and at most 3.4e38";
  if (!std::isfinite(p.hz) || p.hz <= 0 || p.hz > kDeviceTestMaxHz)
    return "frequency must be above 0 and at most 25 Hz";
  if (!std::isfinite(p.seconds) || p.seconds < 2 * kDeviceTestFadeSeconds || p.seconds > 3600)
    return "seconds must be 2-3600 (1 s fade in, 1 s fade out)";
  if (!std::isfinite(p.limitMin) || !std::isfinite(p.limitMax) || p.limitMin > p.limitMax ||
      std::fabs(p.limitMin) > kDeviceTestLargest || std::fabs(p.limitMax) > kDeviceTestLargest)
    return "the rig limits of the axis are not a range";
  if (p.amplitude > p.limitMax || -p.amplitude < p.limitMin)
    return "amplitude " + number(p.amplitude) + " exceeds the rig limits of axis " +
           std::to_string(p.axis) + " (" + number(p.limitMin) + " to " + number(p.limitMax) + ")";
  if (!(p.stopFadeSeconds > 0 && p.stopFadeSeconds <= kDeviceTestFadeSeconds))
    return "the fade-out after a stop must be above 0 and at most 1 s";
  return "";
}

double deviceTestEnvelope(double t, double seconds) {
  const double in = t / kDeviceTestFadeSeconds;
  const double out = (seconds - t) / kDeviceTestFadeSeconds;
  return std::clamp(std::min(in, out), 0.0, 1.0);
}

double deviceTestValue(const DeviceTestPlan& p, double t) {
  constexpr double kTwoPi = 6.283185307179586;
  return deviceTestEnvelope(t, p.seconds) * p.amplitude * std::sin(kTwoPi * p.hz * t);
}

double deviceTestSent(const DeviceTestPlan& p, double axisValue) {
  const float lo = static_cast<float>(p.limitMin), hi = static_cast<float>(p.limitMax);
  const float v = static_cast<float>(axisValue);
  return lo > v ? lo : std::min(hi, v);
}

std::array<std::uint8_t, 36> deviceTestFrame(const DeviceTestPlan& p, double axisValue) {
  FrameOutputs o{};
  o[static_cast<std::size_t>(p.axis)] = deviceTestSent(p, axisValue);
  return outputsFrame(o);
}

FrameOutputs frameOutputs(const std::uint8_t* frame) {
  FrameOutputs o{};
  for (int k = 0; k < 6; ++k) {
    float v;
    std::memcpy(&v, frame + 2 + 4 * k, 4);  // little-endian on every target we build
    o[static_cast<std::size_t>(k)] = std::isfinite(v) ? v : 0.0;
  }
  for (int k = 0; k < 2; ++k) {
    const std::uint8_t* b = frame + 26 + 4 * k;
    o[static_cast<std::size_t>(6 + k)] = static_cast<double>(
        std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3]);
  }
  return o;
}

std::array<std::uint8_t, 36> outputsFrame(const FrameOutputs& o) {
  std::array<std::uint8_t, 36> f{};
  f[0] = f[1] = 0xFC;
  for (int k = 0; k < 6; ++k) {
    const float x = static_cast<float>(o[static_cast<std::size_t>(k)]);
    std::memcpy(f.data() + 2 + 4 * k, &x, 4);
  }
  for (int k = 0; k < 2; ++k) {
    const double c = std::clamp(o[static_cast<std::size_t>(6 + k)], 0.0, 4294967295.0);
    const auto n = static_cast<std::uint32_t>(c);
    for (int i = 0; i < 4; ++i)
      f[static_cast<std::size_t>(26 + 4 * k + i)] = static_cast<std::uint8_t>(n >> (8 * (3 - i)));
  }
  f[34] = 0x0A;
  f[35] = 0x0D;
  return f;
}

namespace {

using Clock = std::chrono::steady_clock;

// The next frame 2 ms after the last; after a stall, carry on from now
// instead of sending the missed frames in a burst.
void pace(Clock::time_point& next) {
  next += std::chrono::milliseconds(2);
  if (Clock::now() - next > std::chrono::milliseconds(20)) next = Clock::now();
  std::this_thread::sleep_until(next);
}

// From the rig's last frame to rest over kDeviceTestRestSeconds, every
// output along a straight line. Each frame advances the glide by the time
// since the previous one, at most 10 ms, as the engine's fade does: a frame
// the system sends late moves the rig no further than a few on time would.
// False when stopped on the way: the rig then stays where the last frame
// left it.
bool glideToRest(const Library& lib, std::atomic<bool>& stop, long& accepted) {
  std::array<std::uint8_t, 36> lastSent{};
  if (lib.getLastQueuedFrame != nullptr) lib.getLastQueuedFrame(lastSent.data());
  const FrameOutputs from = frameOutputs(lastSent.data());
  if (std::all_of(from.begin(), from.end(), [](double v) { return v == 0.0; })) return true;
  auto next = Clock::now();
  auto last = next;
  double left = 1.0;
  for (;;) {
    if (stop.load()) return false;
    const auto now = Clock::now();
    const double dt = std::min(0.010, std::chrono::duration<double>(now - last).count());
    last = now;
    left = std::max(0.0, left - dt / kDeviceTestRestSeconds);
    FrameOutputs o{};
    for (std::size_t k = 0; k < o.size(); ++k) o[k] = from[k] * left;
    const auto frame = outputsFrame(o);
    if (lib.sendMessagemmf(frame.data(), static_cast<int>(frame.size())) == 1) ++accepted;
    if (left == 0.0) return true;
    pace(next);
  }
}

long runFrames(const Library& lib, const DeviceTestPlan& p, std::atomic<bool>& stop,
               const std::function<void(double, double)>& progress) {
  long accepted = 0;
  if (!glideToRest(lib, stop, accepted)) return accepted;
  const auto start = Clock::now();
  auto next = start, last = start;
  double stopAt = -1, envAtStop = 0;
  double lastReport = -1;
  // The pattern's own clock: the wall clock's time since the last frame, but
  // never more than two frames' worth, so after a stall (a loaded machine, a
  // paused process) the rig carries on from where it was instead of jumping
  // to where the sine has got to meanwhile; the test then ends that much later.
  double t = 0;
  for (;;) {
    const auto now = Clock::now();
    t += std::min(std::chrono::duration<double>(now - last).count(), 0.004);
    last = now;
    double value;
    if (stopAt < 0 && stop.load()) {
      stopAt = t;
      envAtStop = deviceTestEnvelope(t, p.seconds);
    }
    if (stopAt >= 0) {
      // Early stop: fade out from the present level, as fast as the normal
      // fade-out would go from full (stopFadeSeconds).
      const double env = envAtStop - (t - stopAt) / p.stopFadeSeconds;
      if (env <= 0) break;
      value = env * p.amplitude * std::sin(6.283185307179586 * p.hz * t);
    } else {
      if (t >= p.seconds) break;
      value = deviceTestValue(p, t);
    }
    const auto frame = deviceTestFrame(p, value);
    if (lib.sendMessagemmf(frame.data(), static_cast<int>(frame.size())) == 1) ++accepted;
    if (progress && t - lastReport >= 0.1) {
      lastReport = t;
      progress(t, deviceTestSent(p, value));
    }
    pace(next);
  }
  const auto zero = deviceTestFrame(p, 0.0);
  if (lib.sendMessagemmf(zero.data(), static_cast<int>(zero.size())) == 1) ++accepted;
  return accepted;
}

}  // namespace

long DeviceTest::run(const std::function<void(double, double)>& progress) {
  return runFrames(lib_, plan_, stopRequested_, progress);
}

}  // namespace vr::host
