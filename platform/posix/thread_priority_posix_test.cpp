/*
 * Checks on Linux that raiseThreadPriority changes the scheduling of its calling thread alone. The
 * host's scheduling is recorded before and after, the raised thread and a child it starts record
 * theirs in between, and the outcome reported by the call selects the expected values.
 */
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

#include "platform/clock.h"

namespace vr::platform {
namespace {

// The defaults are values Linux never reports, nice running from -20 to 19, so a reading that was
// never taken cannot match.
struct Seen {
  int policy = -1;
  int priority = -1;
  int nice = 99;
};

Seen seenByThisThread() {
  Seen s;
  s.policy = ::sched_getscheduler(0);
  sched_param p{};
  if (::sched_getparam(0, &p) == 0) s.priority = p.sched_priority;
  errno = 0;
  // Nice is asked for by thread id, since it belongs to the thread.
  s.nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
  return s;
}

// Linux nice and policy are per thread: a loop thread that raises itself
// gets what the system permits, its host's threads keep theirs, and threads
// it starts are ordinary again (SCHED_RESET_ON_FORK).
TEST(ThreadPriority, RaisesOnlyTheCallingThreadAndNotItsChildren) {
  const Seen host = seenByThisThread();
  ThreadPriority got = ThreadPriority::Unchanged;
  Seen loop, child;
  std::thread t([&] {
    got = raiseThreadPriority();
    loop = seenByThisThread();
    // The child starts after the raise, when it would inherit the new policy but for the reset
    // flag.
    std::thread c([&] { child = seenByThisThread(); });
    c.join();
  });
  t.join();

  const Seen after = seenByThisThread();
  EXPECT_EQ(after.policy, host.policy);
  EXPECT_EQ(after.nice, host.nice);
  // The kernel may report the reset flag combined with the policy, so it is masked off before
  // comparing.
  EXPECT_EQ(child.policy & ~SCHED_RESET_ON_FORK, SCHED_OTHER);

  switch (got) {
    case ThreadPriority::RealTime:
      EXPECT_EQ(loop.policy, SCHED_FIFO | SCHED_RESET_ON_FORK);
      EXPECT_GE(loop.priority, 1);
      EXPECT_LE(loop.priority, kLoopRealTimePriority);
      break;
    case ThreadPriority::Raised:
      EXPECT_EQ(loop.policy & ~SCHED_RESET_ON_FORK, SCHED_OTHER);
      EXPECT_EQ(loop.nice, -10);
      break;
    case ThreadPriority::Unchanged:
      EXPECT_EQ(loop.policy, host.policy);
      EXPECT_EQ(loop.nice, host.nice);
      break;
  }
  RecordProperty("granted", got == ThreadPriority::RealTime ? "real-time"
                            : got == ThreadPriority::Raised ? "nice -10"
                                                            : "unchanged");
}

}  // namespace
}  // namespace vr::platform
