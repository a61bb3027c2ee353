#include "link/host_messages.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/console.h"
#include "link/controller_frame.h"

namespace vr::link {
namespace {

// Length up to and including the first 0A 0D pair among the first `limit`
// bytes, or 0 when there is none. Reads no byte at or past `limit`.
std::size_t lineEndLength(const std::uint8_t* bytes, std::size_t limit) {
  for (std::size_t i = 0; i + 1 < limit; ++i) {
    if (bytes[i] == 0x0A && bytes[i + 1] == 0x0D) return i + 2;
  }
  return 0;
}

// The receive queue of the current peer: the serial controller wins while it
// answers, even when the network peer is active too.
MessageQueue* currentReceiveQueue(LinkState& link) {
  if (link.controllerAnswering.load()) return &link.controllerRxQueue;
  if (link.networkPeerActive.load()) return &link.networkRxQueue;
  return nullptr;
}

}  // namespace

namespace {

// One push by the routing rule's choice: a controller frame keeps only the
// newest few of its kind in the queue (counting those it displaces), any
// other message waits its turn. `admit` is checked under the queue's lock.
template <class Admit>
bool pushRouted(LinkState& link, MessageQueue& queue, std::span<const std::uint8_t> message,
                bool frame, Admit admit) {
  if (!frame) return admit() && queue.pushCopyIfBelow(message, kSendQueueLimit);
  std::size_t displaced = 0;
  const bool pushed = queue.pushCopyKeepingNewest(message, kSendQueueLimit, kQueuedFramesKept,
                                                  isControllerFrame, admit, displaced);
  if (displaced) link.framesDroppedQueued.fetch_add(displaced);
  return pushed;
}

template <class Admit>
std::int32_t route(LinkState& link, const std::uint8_t* bytes, std::int32_t count, Admit admit) {
  if (!linkThreadRunning(link) || count <= 0 || bytes == nullptr) return -1;
  // Copied straight into the queue's kept storage: the game-source thread
  // sends its controller frame this way every tick without allocating.
  const std::span<const std::uint8_t> message(bytes, static_cast<std::size_t>(count));
  const bool frame = count == static_cast<std::int32_t>(kControllerFrameSize) &&
                     bytes[0] == kControllerFrameHeader && bytes[1] == kControllerFrameHeader;
  // Each queueing wakes the loop that empties that queue, and a controller
  // frame becomes the last one the rig was sent.
  auto queued = [&](platform::Waker& loop) {
    loop.notify();
    link.lastQueuedFrame.note(bytes, count);
    return 1;
  };
  if (link.controllerAnswering.load()) {
    if (pushRouted(link, link.controllerTxQueue, message, frame, admit))
      return queued(link.controllerTxWaker);
    if (link.networkPeerActive.load() &&
        pushRouted(link, link.networkTxQueue, message, frame, admit))
      return queued(link.networkTxWaker);
    return -1;
  }
  if (link.networkPeerActive.load()) {
    return pushRouted(link, link.networkTxQueue, message, frame, admit)
               ? queued(link.networkTxWaker)
               : -1;
  }
  // No peer current yet: whichever turns up first finds the message waiting.
  const bool toController = pushRouted(link, link.controllerTxQueue, message, frame, admit);
  if (toController) link.controllerTxWaker.notify();
  const bool toNetwork = pushRouted(link, link.networkTxQueue, message, frame, admit);
  if (toNetwork) link.networkTxWaker.notify();
  if (toController || toNetwork) link.lastQueuedFrame.note(bytes, count);
  return 1;
}

}  // namespace

std::int32_t sendMessage(LinkState& link, const std::uint8_t* bytes, std::int32_t count) {
  return route(link, bytes, count, [] { return true; });
}

std::int32_t sendControllerFrame(LinkState& link, const std::uint8_t* frame,
                                 std::uint32_t restartsSeen) {
  // Checked here for the result, and again under each queue's lock for a
  // restart that comes while the frame is being queued.
  if (link.lineRestarts.load() != restartsSeen) return -1;
  return route(link, frame, 36,
               [&link, restartsSeen] { return link.lineRestarts.load() == restartsSeen; });
}

std::int32_t autoMessage(LinkState& link, const std::uint8_t* text) {
  std::size_t length = 0;
  if (linkThreadRunning(link) && text != nullptr) {
    length = lineEndLength(text, kHostMessageMax);
  }
  if (length == 0) {
    base::consoleSay(base::ConsoleLevel::Info, "no valid data");
    return 0;
  }
  return link.autoTxQueue.pushIfBelow(Message(text, text + length), kSendQueueLimit) ? 1 : 0;
}

std::int32_t readMessage(LinkState& link, std::uint8_t* buffer) {
  if (buffer == nullptr) return 0;
  MessageQueue* queue = currentReceiveQueue(link);
  if (queue == nullptr) return 0;
  Message message;
  if (!queue->takeFront(message)) return 0;
  const std::size_t limit = message.size() < kHostMessageMax ? message.size() : kHostMessageMax;
  const std::size_t length = lineEndLength(message.data(), limit);
  if (length > 0) std::memcpy(buffer, message.data(), length);
  return static_cast<std::int32_t>(length);
}

std::int32_t newMessage(LinkState& link) {
  const MessageQueue* queue = currentReceiveQueue(link);
  return queue != nullptr && !queue->empty() ? 1 : 0;
}

std::int32_t isConnected(const LinkState& link) {
  return (link.portIdentified.load() || link.networkStarted.load()) && linkThreadRunning(link) ? 1
                                                                                               : 0;
}

}  // namespace vr::link
