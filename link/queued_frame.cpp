/*
 * Stores the newest controller frame and advances its count under one mutex, so copy() returns a
 * matching pair.
 */
#include "link/queued_frame.h"

#include <cstring>

#include "link/controller_frame.h"

namespace vr::link {

void QueuedFrameRecord::note(const std::uint8_t* bytes, std::int32_t count) {
  // The size test comes first, so a shorter message is never indexed.
  if (bytes == nullptr || count != kQueuedFrameSize || bytes[0] != kControllerFrameHeader ||
      bytes[1] != kControllerFrameHeader)
    return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::memcpy(frame_, bytes, kQueuedFrameSize);
  sequence_.fetch_add(1, std::memory_order_release);
}

std::uint64_t QueuedFrameRecord::copy(std::uint8_t* out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::memcpy(out, frame_, kQueuedFrameSize);
  // Relaxed is enough: the mutex already orders this load after the note() that wrote the frame.
  return sequence_.load(std::memory_order_relaxed);
}

}  // namespace vr::link
