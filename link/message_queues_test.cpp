#include "link/message_queues.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace vr::link {
namespace {

TEST(MessageQueue, LimitRefusesAtTheLimitAndKeepsTheMessage) {
  MessageQueue queue;
  for (std::size_t i = 0; i < kSendQueueLimit - 1; ++i) {
    ASSERT_TRUE(queue.pushIfBelow(Message{static_cast<std::uint8_t>(i)}, kSendQueueLimit));
  }
  Message last{0xAA, 0xBB};
  EXPECT_TRUE(queue.pushIfBelow(std::move(last), kSendQueueLimit));  // the 150th
  EXPECT_EQ(queue.size(), 150u);

  Message refused{0xCC, 0xDD};
  EXPECT_FALSE(queue.pushIfBelow(std::move(refused), kSendQueueLimit));
  EXPECT_EQ(refused, (Message{0xCC, 0xDD}));  // not moved from: the caller may route it elsewhere
  EXPECT_EQ(queue.size(), 150u);

  EXPECT_TRUE(
      queue.pushIfBelow(std::move(refused), kReceiveQueueLimit));  // receive side reaches 151
  EXPECT_FALSE(queue.pushIfBelow(Message{0x01}, kReceiveQueueLimit));
  EXPECT_EQ(queue.size(), 151u);
}

TEST(MessageQueue, FirstInFirstOut) {
  MessageQueue queue;
  queue.push(Message{1});
  queue.push(Message{2, 2});
  Message out{9, 9, 9};
  ASSERT_TRUE(queue.copyFront(out));
  EXPECT_EQ(out, (Message{1}));
  EXPECT_EQ(queue.size(), 2u);  // a copy leaves it queued
  queue.popFront();
  ASSERT_TRUE(queue.takeFront(out));
  EXPECT_EQ(out, (Message{2, 2}));
  EXPECT_TRUE(queue.empty());
  EXPECT_FALSE(queue.copyFront(out));
  EXPECT_FALSE(queue.takeFront(out));
  queue.popFront();  // harmless when empty
  queue.push(Message{3});
  queue.clear();
  EXPECT_TRUE(queue.empty());
}

// The ring wraps and grows past its first size (reassembled replies are
// pushed at any count) without losing order, and copied pushes land as
// copies of the caller's bytes.
TEST(MessageQueue, RingWrapsAndGrowsInOrder) {
  MessageQueue queue;
  Message out;
  int next = 0;
  for (int round = 0; round < 3; ++round) {  // wrap the ring several times
    for (int i = 0; i < 100; ++i) {
      const std::uint8_t b[2] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(round)};
      ASSERT_TRUE(queue.pushCopyIfBelow(b, kSendQueueLimit));
    }
    for (int i = 0; i < 100; ++i) {
      ASSERT_TRUE(queue.takeFront(out));
      ASSERT_EQ(out, (Message{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(round)}));
    }
  }
  for (int i = 0; i < 50; ++i) queue.popFront();  // empty already: harmless
  queue.push(Message{0xEE});
  for (next = 0; next < 500; ++next) queue.push(Message{static_cast<std::uint8_t>(next), 1});
  EXPECT_EQ(queue.size(), 501u);
  ASSERT_TRUE(queue.takeFront(out));
  EXPECT_EQ(out, (Message{0xEE}));
  for (int i = 0; i < 500; ++i) {
    ASSERT_TRUE(queue.takeFront(out));
    ASSERT_EQ(out, (Message{static_cast<std::uint8_t>(i), 1})) << i;
  }
  EXPECT_TRUE(queue.empty());
}

// Producers on several threads against one limit: the count and the push are
// one step, so the queue never passes its limit (run under TSan too).
TEST(MessageQueue, ConcurrentPushesNeverPassTheLimit) {
  MessageQueue queue;
  std::vector<std::thread> threads;
  std::atomic<int> accepted{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        if (queue.pushIfBelow(Message{1}, kSendQueueLimit)) ++accepted;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(queue.size(), kSendQueueLimit);
  EXPECT_EQ(accepted.load(), static_cast<int>(kSendQueueLimit));
}

}  // namespace
}  // namespace vr::link
