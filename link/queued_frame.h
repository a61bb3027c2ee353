#pragma once
// The last controller frame queued for the rig, whoever queued it: the
// engine's tick (500 times a second) or a host through sendMessagemmf (a
// device test sends its own frames while the engine's motion system is
// off). The engine's output fade starts from it after frames it did not
// make, so switching the motion system on after a device test glides from
// where the test left the rig; a host reads it (getLastQueuedFrame) to start
// a device test from the pose the rig has.
//
// note() runs on whichever thread queued the frame, copy() on the
// game-source thread or a host thread; the lock is held for a 36-byte copy
// only. sequence() takes no lock, so the tick looks at it every tick.
#include <atomic>
#include <cstdint>
#include <mutex>

namespace vr::link {

inline constexpr int kQueuedFrameSize = 36;

class QueuedFrameRecord {
 public:
  // Notes a message that was queued: kept when it is a controller frame
  // (36 bytes starting FC FC), ignored otherwise.
  void note(const std::uint8_t* bytes, std::int32_t count);
  // Copies the last frame noted (36 zero bytes before the first) into `out`
  // and returns its sequence number.
  std::uint64_t copy(std::uint8_t* out) const;
  // How many frames were noted so far (0 before the first).
  std::uint64_t sequence() const { return sequence_.load(std::memory_order_acquire); }

 private:
  mutable std::mutex mutex_;
  std::uint8_t frame_[kQueuedFrameSize] = {};
  std::atomic<std::uint64_t> sequence_{0};
};

}  // namespace vr::link
