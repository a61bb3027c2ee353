#include "tools/host/device_test.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tools/host/library.h"

namespace vr::host {

std::string checkPlan(const DeviceTestPlan& p) {
  if (p.axis < 0 || p.axis > 5) return "axis " + std::to_string(p.axis) + " out of range 0-5";
  if (!std::isfinite(p.amplitude) || p.amplitude <= 0) return "amplitude must be a number above 0";
  if (!std::isfinite(p.hz) || p.hz <= 0 || p.hz > kDeviceTestMaxHz)
    return "frequency must be above 0 and at most 25 Hz";
  if (!std::isfinite(p.seconds) || p.seconds < 2 * kDeviceTestFadeSeconds || p.seconds > 3600)
    return "seconds must be 2-3600 (1 s fade in, 1 s fade out)";
  if (!std::isfinite(p.limitMin) || !std::isfinite(p.limitMax) || p.limitMin > p.limitMax)
    return "the rig limits of the axis are not a range";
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

std::array<std::uint8_t, 36> deviceTestFrame(const DeviceTestPlan& p, double axisValue) {
  std::array<std::uint8_t, 36> f{};
  f[0] = f[1] = 0xFC;
  const float lo = static_cast<float>(p.limitMin), hi = static_cast<float>(p.limitMax);
  float v = static_cast<float>(axisValue);
  v = lo > v ? lo : std::min(hi, v);
  for (int k = 0; k < 6; ++k) {
    const float x = k == p.axis ? v : 0.0f;
    std::memcpy(f.data() + 2 + 4 * k, &x, 4);  // little-endian on every target we build
  }
  f[34] = 0x0A;
  f[35] = 0x0D;
  return f;
}

namespace {

long runFrames(const Library& lib, const DeviceTestPlan& p, std::atomic<bool>& stop,
              const std::function<void(double, double)>& progress) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto next = start, last = start;
  long accepted = 0;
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
      progress(t, value);
    }
    next += std::chrono::milliseconds(2);
    // After a stall, carry on from now instead of sending the missed frames
    // in a burst.
    if (Clock::now() - next > std::chrono::milliseconds(20)) next = Clock::now();
    std::this_thread::sleep_until(next);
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
