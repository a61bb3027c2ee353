#include "platform/precise_sleep.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/clock.h"

namespace vr::platform {
namespace {

std::int64_t inMs(double ms) {
  return counterNow() +
         static_cast<std::int64_t>(ms * static_cast<double>(counterFrequency()) / 1000.0);
}

TEST(SleepUntil, NeverReturnsBeforeItsDeadline) {
  Waker idle;
  for (double ms : {0.0, -5.0, 0.05, 0.3, 1.7}) {
    const std::int64_t deadline = inMs(ms);
    EXPECT_TRUE(sleepUntil(deadline, nullptr)) << ms;
    EXPECT_GE(counterNow(), deadline) << ms;
    EXPECT_TRUE(sleepUntil(inMs(ms), &idle)) << ms;
    EXPECT_GE(counterNow(), deadline) << ms;
  }
  EXPECT_FALSE(idle.pending());
}

TEST(Waker, APendingNotificationEndsTheSleepAtOnceUntilTaken) {
  Waker w;
  EXPECT_FALSE(w.take());
  w.notify();
  w.notify();  // notifications do not queue up
  EXPECT_TRUE(w.pending());
  const std::int64_t far = inMs(60000);
  EXPECT_FALSE(sleepUntil(far, &w));
  EXPECT_TRUE(w.pending());  // the sleep leaves it for the caller
  EXPECT_TRUE(w.take());
  EXPECT_FALSE(w.take());
  EXPECT_TRUE(sleepUntil(inMs(0.5), &w));
}

// The game-source thread notifies while the loop thread sleeps: the sleep
// ends long before its deadline, on every round (a lost wake-up would hang
// here until CTest's time-out).
TEST(Waker, ANotificationFromAnotherThreadWakesTheSleeper) {
  Waker w;
  std::atomic<int> rounds{0};
  std::thread sender([&] {
    for (int i = 0; i < 50; ++i) {
      while (rounds.load() == i) std::this_thread::yield();
      w.notify();
    }
  });
  for (int i = 0; i < 50; ++i) {
    const std::int64_t far = inMs(60000);
    rounds.store(i + 1);
    EXPECT_FALSE(sleepUntil(far, &w)) << i;
    EXPECT_LT(counterNow(), far);
    EXPECT_TRUE(w.take());
  }
  sender.join();
}

}  // namespace
}  // namespace vr::platform
