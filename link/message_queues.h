#pragma once
// The message queues between the host, the engine and the two controller
// peers (serial and network); LinkState holds the five of them. A message is
// a byte vector of at least one byte.
//
// Each queue has its own mutex, held only inside the member functions below,
// so no caller ever holds a queue lock while it writes to a port or socket,
// and no code path holds two queue locks at once.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace vr::link {

using Message = std::vector<std::uint8_t>;

// Send queues refuse a push when they already hold this many messages.
inline constexpr std::size_t kSendQueueLimit = 150;
// The frame parser adds a single frame while the receive queue holds at most
// 150 messages, so a receive queue can reach 151 (pushIfBelow with this).
inline constexpr std::size_t kReceiveQueueLimit = 151;

class MessageQueue {
 public:
  // Pushes when the queue holds fewer than `limit` messages; the count and
  // the push happen under one lock. Returns whether it was pushed; a refused
  // message is left in the caller's hands, not moved from.
  bool pushIfBelow(Message&& message, std::size_t limit);
  // The same for bytes the caller holds: copied into a slot whose storage
  // is kept from earlier messages, so a steady stream (the controller frame
  // of every tick) allocates nothing.
  bool pushCopyIfBelow(std::span<const std::uint8_t> bytes, std::size_t limit);
  // Pushes at any count (reassembled chunked messages).
  void push(Message&& message);

  // For messages of a kind that only matters while it is current (the
  // controller frame of each tick): under one lock, and only when
  // `admit()` still holds there, first removes the oldest messages of that
  // kind until fewer than `keep` remain, then pushes as pushCopyIfBelow.
  // Other messages keep their places and their order. `removed` grows by
  // the messages taken out. No allocation.
  template <class IsKind, class Admit>
  bool pushCopyKeepingNewest(std::span<const std::uint8_t> bytes, std::size_t limit,
                             std::size_t keep, IsKind isKind, Admit admit, std::size_t& removed);
  // Removes every message of a kind; the others keep their order.
  template <class IsKind>
  std::size_t removeAll(IsKind isKind);

  // Copies the oldest message into `out`, reusing out's storage (no
  // allocation once `out` has grown to the largest message). False if empty.
  bool copyFront(Message& out) const;
  // Moves the oldest message into `out` and removes it; the slot keeps
  // out's old storage for a later message. False if empty.
  bool takeFront(Message& out);
  // Removes the oldest message, if any.
  void popFront();

  std::size_t size() const;
  bool empty() const;
  void clear();

 private:
  // A ring of slots that keep their storage between messages (up to
  // kKeptCapacity bytes; a larger one, such as a long reassembled reply, is
  // given back when it leaves). It starts with room for the send and receive
  // limits and grows only for pushes past them.
  static constexpr std::size_t kKeptCapacity = 8192;
  Message& slotForPush();  // grows the ring when full; mutex_ held
  void release(Message& slot);
  Message& at(std::size_t i) { return slots_[(head_ + i) % slots_.size()]; }
  // Removes the i-th oldest message, closing the gap; mutex_ held.
  void eraseAt(std::size_t i);

  mutable std::mutex mutex_;
  std::vector<Message> slots_ = std::vector<Message>(kReceiveQueueLimit + 1);
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

template <class IsKind, class Admit>
bool MessageQueue::pushCopyKeepingNewest(std::span<const std::uint8_t> bytes, std::size_t limit,
                                         std::size_t keep, IsKind isKind, Admit admit,
                                         std::size_t& removed) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!admit()) return false;
  std::size_t ofKind = 0;
  for (std::size_t i = 0; i < count_; ++i) ofKind += isKind(at(i)) ? 1 : 0;
  for (std::size_t i = 0; ofKind >= keep && i < count_;) {
    if (isKind(at(i))) {
      eraseAt(i);
      --ofKind;
      ++removed;
    } else {
      ++i;
    }
  }
  if (count_ >= limit) return false;
  slotForPush().assign(bytes.begin(), bytes.end());
  ++count_;
  return true;
}

template <class IsKind>
std::size_t MessageQueue::removeAll(IsKind isKind) {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t removed = 0;
  for (std::size_t i = 0; i < count_;) {
    if (isKind(at(i))) {
      eraseAt(i);
      ++removed;
    } else {
      ++i;
    }
  }
  return removed;
}

// The repeat rule of the auto messages, applied by each sender (the
// interface loop and the multicast sender, each with a count of its own)
// after it has sent the front of `autoQueue`, or passed over one too short
// to send: the front goes when a newer message waits behind it (the count
// restarts at 0), or on the pass that finds the count above 10 (it restarts
// at 1). Otherwise it stays and the count grows by one. So a lone message
// goes out 12 times from a count of 0, and 11 times after a lone one before
// it was removed.
void advanceAutoMessage(MessageQueue& autoQueue, std::atomic<std::int32_t>& repeatCount);

}  // namespace vr::link
