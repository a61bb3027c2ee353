/*
 * Low-pass filters each tick's driven axis values into a pose and copies it into a shared memory
 * view. Opening, closing and writing meet at viewLock, while gain, filter and axis factors are
 * atomics read without it. The switch is tested before the lock, so a write already past that test
 * can still land until the closing call holds the lock.
 */
#include "cueing/rig_pose.h"

#include <bit>
#include <cmath>

namespace vr::cueing {

namespace {

constexpr double kDefaultFilter = 60.0;

// Caller holds viewLock.
void openLocked(RigPose& pose) {
  platform::SharedMemory& m = pose.rigPoseMapping;
  const auto size = static_cast<std::size_t>(pose.rigPoseSize);
  if (m.isOpen() && m.view() != nullptr) return;
  if (!m.isOpen() && !m.createOrOpen(pose.rigPoseName, size)) return;
  // Closing after a failed mapping makes the next call start again from createOrOpen.
  if (m.mapView(size, true) == nullptr) m.close();
}

void putDoubleLe(unsigned char* p, double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(bits >> (8 * i));
}

}  // namespace

void openRigPoseBlock(RigPose& pose) {
  std::lock_guard<std::mutex> lock(pose.viewLock);
  openLocked(pose);
}

void activateMotionCancel(RigPose& pose, std::atomic<bool>& active, bool on) {
  if (on) {
    active = true;
    {
      std::lock_guard<std::mutex> lock(pose.viewLock);
      openLocked(pose);
    }
    pose.motionCancelFilter = kDefaultFilter;
    return;
  }
  active = false;
  std::lock_guard<std::mutex> lock(pose.viewLock);
  pose.rigPoseMapping.close();
}

int setFilterMotionCancel(RigPose& pose, const std::atomic<bool>& active, double value) {
  if (!active) return 0;
  pose.motionCancelFilter = value;
  return 1;
}

int setGainMotionCancel(RigPose& pose, const std::atomic<bool>& active, double value) {
  if (!active) return 0;
  pose.motionCancelGain = value;
  return 1;
}

int setRigPoseAxisScale(RigPose& pose, int axis, double factor) {
  // A non-finite factor would make every later target of this axis non-finite and freeze it in
  // writeRigPose.
  if (axis < 0 || axis >= kRigPoseAxes || !std::isfinite(factor)) return 0;
  pose.axisScale[axis].store(factor, std::memory_order_relaxed);
  return 1;
}

void writeRigPose(RigPose& pose, const std::atomic<bool>& active, const double* driven) {
  if (!active) return;
  std::unique_lock<std::mutex> lock(pose.viewLock, std::try_to_lock);
  if (!lock.owns_lock()) return;
  auto* view = static_cast<unsigned char*>(pose.rigPoseMapping.view());
  // The switch can be on with no view, since it is set before the block is opened and opening may
  // fail.
  if (view == nullptr || pose.rigPoseMapping.viewSize() < kRigPoseAxes * sizeof(double)) return;
  const double gain = pose.motionCancelGain;
  double filter = pose.motionCancelFilter;
  // The negated comparison also catches NaN, which `filter < 1.0` would let through.
  if (!(filter >= 1.0)) filter = 1.0;
  for (int i = 0; i < kRigPoseAxes; ++i) {
    const double target = gain * pose.axisScale[i].load(std::memory_order_relaxed) * driven[i];
    // With gain 2, factor -1 and driven 3 the target is -6; filter 60 moves a pose of 0 to -0.1.
    if (std::isfinite(target))
      pose.rigPoseSmoothed[i] += (target - pose.rigPoseSmoothed[i]) / filter;
    putDoubleLe(view + 8 * i, pose.rigPoseSmoothed[i]);
  }
}

}  // namespace vr::cueing
