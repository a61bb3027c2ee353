#pragma once
// The device test: moves one axis of a rig without a game, so a builder can
// check each actuator's direction and range. It sends controller frames
// (FC FC, the same 36 bytes the engine sends every tick) with a sine on one
// axis and 0 on every other, belt and wind 0, limited by the rig limits of
// that axis, faded in over the first second and out over the last.
//
// Runs on the thread that calls run() (the host's main thread, or a
// dashboard worker) at the engine's rate, one frame every 2 ms, through
// sendMessagemmf; the controller link must run (LinkRunner). stop() may be
// called from any thread at any time: the sine then fades out from where it
// is (at most 1 s) and run() returns after a last all-zero frame.
// The game-source loop must not run meanwhile: its frames would interleave.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace vr::host {

struct Library;

struct DeviceTestPlan {
  int axis = 0;           // 0-5: sway surge heave yaw roll pitch
  double amplitude = 0;   // peak, in the rig's units, before the limits
  double hz = 0.5;
  double seconds = 10;    // whole run, fades included
  double limitMin = 0;    // rig limits of the axis (the profile's `rig` line)
  double limitMax = 0;
  double stopFadeSeconds = 1.0;  // fade-out after an early stop() (the dashboard's is shorter)
};

constexpr double kDeviceTestFadeSeconds = 1.0;
constexpr double kDeviceTestMaxHz = 25.0;

// Why the plan cannot run, "" when it can.
std::string checkPlan(const DeviceTestPlan& plan);

// The fade envelope, 0-1, at t seconds into a run of `seconds`.
double deviceTestEnvelope(double t, double seconds);
// The axis value at t seconds, before the rig limits.
double deviceTestValue(const DeviceTestPlan& plan, double t);

// A controller frame with these six axis values (single precision, limited
// per axis as the engine limits its own frames: minimum first), belt and
// wind 0, and 0A 0D where the link writes the check value.
std::array<std::uint8_t, 36> deviceTestFrame(const DeviceTestPlan& plan, double axisValue);

class DeviceTest {
 public:
  DeviceTest(const Library& lib, const DeviceTestPlan& plan) : lib_(lib), plan_(plan) {}

  // Sends the frames; `progress`, if given, is called about ten times a
  // second with (t, value sent). Returns the number of frames the link
  // accepted.
  long run(const std::function<void(double, double)>& progress = {});
  void stop() { stopRequested_.store(true); }
  bool stopping() const { return stopRequested_.load(); }

 private:
  const Library& lib_;
  DeviceTestPlan plan_;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace vr::host
