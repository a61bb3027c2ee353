#pragma once
// The shared-memory rig pose read by a motion-compensation program.
#include <atomic>
#include <string>

#include "platform/shared_memory.h"

namespace vr::cueing {

struct RigPose {
  platform::SharedMemory rigPoseMapping;  // holds the mapping and its view
  std::string rigPoseName = "Local\\motionRigPose";
  std::size_t rigPoseSize = 512;
  double rigPoseSmoothed[6] = {};
  std::atomic<double> motionCancelFilter{60.0};
  std::atomic<double> motionCancelGain{1.0};
};

}  // namespace vr::cueing
