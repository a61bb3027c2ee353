#include "link/message_queues.h"

#include <utility>

namespace vr::link {

MessageQueue controllerTxQueue;
MessageQueue networkTxQueue;
MessageQueue autoTxQueue;
MessageQueue controllerRxQueue;
MessageQueue networkRxQueue;

bool MessageQueue::pushIfBelow(Message&& message, std::size_t limit) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.size() >= limit) return false;
  items_.push_back(std::move(message));
  return true;
}

void MessageQueue::push(Message&& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.push_back(std::move(message));
}

bool MessageQueue::copyFront(Message& out) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return false;
  const Message& front = items_.front();
  out.assign(front.begin(), front.end());
  return true;
}

bool MessageQueue::takeFront(Message& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty()) return false;
  out = std::move(items_.front());
  items_.pop_front();
  return true;
}

void MessageQueue::popFront() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!items_.empty()) items_.pop_front();
}

std::size_t MessageQueue::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.size();
}

bool MessageQueue::empty() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return items_.empty();
}

void MessageQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  items_.clear();
}

}  // namespace vr::link
