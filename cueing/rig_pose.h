#pragma once
// The rig pose for a motion-cancellation program on the same machine: a
// smoothed, scaled copy of the six rig axes as the controller frame drives
// them (cueOutput 0-5 bounded by the rig limits) as six
// little-endian doubles at the start of the named block
// "Local\motionRigPose" (512 bytes, no header; the rest stays zero).
//
// The block speaks the headset client's convention, whatever the
// controller's: sway, surge, heave in mm (+ the seat moves right, forward,
// up), yaw, roll, pitch in degrees (+yaw the seat turns LEFT, counter-
// clockwise seen from above; +roll the RIGHT side goes down; +pitch the
// nose goes UP). A client composes roll, then pitch, then yaw about fixed
// axes and reads the translations in the rotated rig frame. The controller
// frame carries the rig's own units and signs, so each axis has a factor
// from controller units to pose units (sign and scale, default 1): a rig
// whose +yaw turns the seat right publishes with a yaw factor of -1.
//
// Who calls what:
// - activateMotionCancel, setFilterMotionCancel, setGainMotionCancel: host
//   threads, any time.
// - openRigPoseBlock: the game-source loop's reset (thread start, and each
//   time a game is given up), whatever the switch says.
// - writeRigPose: game-source thread, once per tick of the output stage.
// The view is guarded by viewLock: switching off never unmaps it under the
// writer. The tick only tries the lock, so a host thread in the middle of a
// switch costs the tick one skipped write, never a wait.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/game_data.h"
#include "platform/shared_memory.h"

namespace vr::cueing {

// The pose holds the rig axes sway to pitch.
inline constexpr int kRigPoseAxes = base::axisIndex(base::Axis::pitch) + 1;

struct RigPose {
  platform::SharedMemory rigPoseMapping;  // the mapping and its view; guarded by viewLock
  std::string rigPoseName = "Local\\motionRigPose";
  std::int32_t rigPoseSize = 512;
  double rigPoseSmoothed[kRigPoseAxes] = {};  // game-source thread only; never reset
  std::atomic<double> motionCancelFilter{60.0};
  std::atomic<double> motionCancelGain{1.0};
  // Controller units to pose units, per axis; set by host threads, read by
  // the tick. Kept across switching off and on.
  std::atomic<double> axisScale[kRigPoseAxes] = {1.0, 1.0, 1.0, 1.0, 1.0, 1.0};
  std::mutex viewLock;
};

// Creates or opens the block and maps all of it. A mapping and view still
// held are kept: re-creating would, on Linux, unlink the name under a reader
// that has it open. A held mapping without a view gets its view mapped
// again. Failures are silent; nothing is published while no view is mapped.
void openRigPoseBlock(RigPose& pose);

// Low byte non-zero: sets `active`, opens the block as above and resets the
// filter to 60 (the gain is kept). Zero: clears `active`, unmaps the view and
// closes the mapping.
void activateMotionCancel(RigPose& pose, std::atomic<bool>& active, bool on);

// Store the value only while motion cancel is on; 1 if on, else 0.
int setFilterMotionCancel(RigPose& pose, const std::atomic<bool>& active, double value);
int setGainMotionCancel(RigPose& pose, const std::atomic<bool>& active, double value);

// The factor of pose axis 0-5 (sway, surge, heave, yaw, roll, pitch): 1
// when taken, 0 for an axis outside 0-5 or a factor that is not finite
// (nothing changes then). Taken whether motion cancel is on or off. The
// factor scales the pose's target, so with the smoothing filter above 1 a
// change reaches the block gradually.
int setRigPoseAxisScale(RigPose& pose, int axis, double factor);

// Game-source thread, once per output tick, after the controller frame is
// queued, with the six rig-limited values the frame carries. While `active`
// is set and a view is mapped: smoothed += (gain * axisScale[i] * driven[i] -
// smoothed) / filter for i = 0-5, then the six values are
// written to offsets 0-47. A filter below 1 (or NaN) is applied as 1, and a
// target that is not finite leaves its axis as it was: the smoothed pose is
// never reset, so one NaN would otherwise stick for the rest of the session.
// Never blocks, never allocates.
void writeRigPose(RigPose& pose, const std::atomic<bool>& active, const double* driven);

}  // namespace vr::cueing
