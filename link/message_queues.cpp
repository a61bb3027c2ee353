/*
 * Keeps messages in a ring of reusable vectors: head_ is the oldest, the count_ slots from there
 * are live, and the others wait empty for a later push. The public operations take mutex_ once and
 * then work through private helpers that take no lock, so a helper that called a public method
 * would deadlock. A push fills the slot behind the newest message, and a removal empties its slot
 * through release.
 */
#include "link/message_queues.h"

#include <utility>

namespace vr::link {

// Does not count the slot it returns: the caller fills it and then raises count_. With 152 full
// slots and head_ at 100, slot 100 moves to 0 and slot 99 to 151 of the new 304.
Message& MessageQueue::slotForPush() {
  if (count_ == slots_.size()) {
    // Full ring: unroll it into a larger one, oldest first.
    std::vector<Message> grown(slots_.size() * 2);
    for (std::size_t i = 0; i < count_; ++i) grown[i].swap(slots_[(head_ + i) % slots_.size()]);
    slots_.swap(grown);
    head_ = 0;
  }
  return slots_[(head_ + count_) % slots_.size()];
}

void MessageQueue::release(Message& slot) {
  // clear() keeps the capacity, so an oversized slot trades its storage with a temporary that
  // frees it.
  if (slot.capacity() > kKeptCapacity)
    Message().swap(slot);
  else
    slot.clear();
}

void MessageQueue::eraseAt(std::size_t i) {
  // Each later message moves up one place (a swap of storage, no copy); the
  // emptied slot ends at the back, keeping its storage for a later push.
  for (std::size_t k = i; k + 1 < count_; ++k) at(k).swap(at(k + 1));
  release(at(count_ - 1));
  --count_;
}

bool MessageQueue::pushIfBelow(Message&& message, std::size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ >= limit) return false;
  slotForPush().swap(message);
  ++count_;
  message.clear();
  return true;
}

bool MessageQueue::pushCopyIfBelow(std::span<const std::uint8_t> bytes, std::size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ >= limit) return false;
  slotForPush().assign(bytes.begin(), bytes.end());
  ++count_;
  return true;
}

void MessageQueue::push(Message&& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  slotForPush().swap(message);
  ++count_;
  message.clear();
}

bool MessageQueue::copyFront(Message& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  const Message& front = slots_[head_];
  out.assign(front.begin(), front.end());
  return true;
}

bool MessageQueue::takeFront(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return false;
  Message& front = slots_[head_];
  out.swap(front);
  // The swap left out's old bytes in the slot, so it must be emptied before a later push reuses
  // it.
  release(front);
  head_ = (head_ + 1) % slots_.size();
  --count_;
  return true;
}

void MessageQueue::popFront() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (count_ == 0) return;
  release(slots_[head_]);
  head_ = (head_ + 1) % slots_.size();
  --count_;
}

std::size_t MessageQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

bool MessageQueue::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_ == 0;
}

void MessageQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = 0; i < count_; ++i) release(slots_[(head_ + i) % slots_.size()]);
  head_ = 0;
  count_ = 0;
}

// On an empty queue the count still cycles, while popFront does nothing.
void advanceAutoMessage(MessageQueue& autoQueue, std::atomic<std::int32_t>& repeatCount) {
  if (autoQueue.size() > 1) {
    autoQueue.popFront();
    repeatCount.store(0);
  } else if (repeatCount.load() > 10) {
    autoQueue.popFront();
    repeatCount.store(1);
  } else {
    repeatCount.fetch_add(1);
  }
}

}  // namespace vr::link
