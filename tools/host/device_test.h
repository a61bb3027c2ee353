#pragma once
// The device test: moves one axis of a rig without a game, so a builder can
// check each actuator's direction and range. It sends controller frames
// (FC FC, the same 36 bytes the engine sends every tick) with a sine on one
// axis and 0 on every other, belt and wind 0, limited by the rig limits of
// that axis, faded in over the first second and out over the last.
//
// A rig is seldom at rest when a test starts: the engine may have left it
// in the game's pose (the dashboard stops the motion system for the test),
// belt tight and fans blowing. The test therefore first glides every output
// from the last frame the rig was sent (getLastQueuedFrame) to 0 over the
// engine's fade time, and only then starts its axis, so the sine runs from
// rest and reaches the amplitude the owner asked for without another axis
// or the belt moving meanwhile. (Running the sine on top of the held pose
// would offset the axis, cut the sine at a limit it would not otherwise
// reach, and keep the belt and the fans going through the test.) When the
// test ends, the engine's fade starts from its last frame.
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
  int axis = 0;          // 0-5: sway surge heave yaw roll pitch
  double amplitude = 0;  // peak, in the rig's units, before the limits
  double hz = 0.5;
  double seconds = 10;  // whole run, fades included
  double limitMin = 0;  // rig limits of the axis (the profile's `rig` line)
  double limitMax = 0;
  double stopFadeSeconds = 1.0;  // fade-out after an early stop() (the dashboard's is shorter)
};

constexpr double kDeviceTestFadeSeconds = 1.0;
constexpr double kDeviceTestMaxHz = 25.0;
// The glide from the rig's last pose to rest before the sine: the engine's
// output fade time.
constexpr double kDeviceTestRestSeconds = 4.0;
// The largest amplitude and limit a frame's single-precision axis carries.
constexpr double kDeviceTestLargest = 3.4e38;

// What a controller frame carries: the six rig axes, the belt and the wind.
using FrameOutputs = std::array<double, 8>;
FrameOutputs frameOutputs(const std::uint8_t* frame);
// A frame carrying these outputs as they are (no limits applied).
std::array<std::uint8_t, 36> outputsFrame(const FrameOutputs& outputs);

// Why the plan cannot run, "" when it can: among others an amplitude past
// the rig limits of the axis (the sine would be cut into a square wave
// against the end stops), named in the reason.
std::string checkPlan(const DeviceTestPlan& plan);

// The fade envelope, 0-1, at t seconds into a run of `seconds`.
double deviceTestEnvelope(double t, double seconds);
// The axis value at t seconds, before the rig limits.
double deviceTestValue(const DeviceTestPlan& plan, double t);

// A controller frame with this value on the plan's axis (single precision,
// limited as the engine limits its own frames: minimum first), 0 on the
// other axes, belt and wind 0, and 0A 0D where the link writes the check
// value.
std::array<std::uint8_t, 36> deviceTestFrame(const DeviceTestPlan& plan, double axisValue);
// The value that frame carries on the axis: what the rig is sent.
double deviceTestSent(const DeviceTestPlan& plan, double axisValue);

class DeviceTest {
 public:
  DeviceTest(const Library& lib, const DeviceTestPlan& plan) : lib_(lib), plan_(plan) {}

  // Glides the rig from its last frame to rest, then sends the sine;
  // `progress`, if given, is called about ten times a second with (t, value
  // sent on the axis), t counted from the start of the sine. A stop during
  // the glide to rest ends the test where the rig is. Returns the number of
  // frames the link accepted.
  long run(const std::function<void(double, double)>& progress = {});
  void stop() { stopRequested_.store(true); }
  bool stopping() const { return stopRequested_.load(); }

 private:
  const Library& lib_;
  DeviceTestPlan plan_;
  std::atomic<bool> stopRequested_{false};
};

}  // namespace vr::host
