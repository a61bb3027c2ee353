#include "base/stopwatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vr::base {
namespace {

// A counter in microseconds that the test moves by hand. Every read moves it
// on by one count, so a spin always ends; sleeping moves it by the duration
// and is recorded.
struct FakeTime {
  static inline std::int64_t counter = 0;
  static inline std::vector<std::int64_t> sleptUs;
  static std::int64_t now() { return counter++; }
  static std::int64_t frequency() { return 1000000; }
  static void sleep(std::chrono::nanoseconds d) {
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    sleptUs.push_back(us);
    counter += us;
  }
  static void reset(std::int64_t start) {
    counter = start;
    sleptUs.clear();
  }
};

const Clock kFake{&FakeTime::now, &FakeTime::frequency, &FakeTime::sleep};

// Starts w's interval at counter 1'000'000 and moves the counter to
// `elapsedUs` later.
void enterAfter(Stopwatch& w, std::int64_t elapsedUs) {
  FakeTime::reset(1000000);
  w.restart();  // reads 1'000'000
  FakeTime::counter = 1000000 + elapsedUs;
}

TEST(Stopwatch, ConstructionDerivesRatesWithoutReadingTheCounter) {
  FakeTime::reset(42);
  Stopwatch w(kFake);
  EXPECT_EQ(FakeTime::counter, 42);
  EXPECT_DOUBLE_EQ(w.ticksPerMs, 1000.0);
  EXPECT_DOUBLE_EQ(w.ticksPerUs, 1.0);
  EXPECT_EQ(w.window, 200);
  EXPECT_EQ(w.precise, 1);
}

TEST(Stopwatch, LapOnAFreshStopwatchMeasuresTheRawCounter) {
  FakeTime::reset(123456);
  Stopwatch w(kFake);
  w.lap();
  EXPECT_DOUBLE_EQ(w.lastInterval, 123456.0);
  EXPECT_DOUBLE_EQ(w.meanInterval, 123456.0 / 200);
  EXPECT_DOUBLE_EQ(w.intervalMs(), 123.456);
}

TEST(Stopwatch, RunningMeanFollowsTheWindow) {
  FakeTime::reset(0);
  Stopwatch w(kFake);
  w.restart();  // start 0, counter 1
  FakeTime::counter = 400;
  w.lap();  // interval 400
  EXPECT_DOUBLE_EQ(w.meanInterval, 2.0);
  w.startTick = 400;
  FakeTime::counter = 800;
  w.lap();  // interval 400 again
  EXPECT_DOUBLE_EQ(w.meanInterval, 2.0 + (400 - 2.0) / 200);
}

// The absolute sleep of the fake clock: wakes `lateUs` after the point it
// was asked for, or at once when the waker has a notification.
struct FakeSleep {
  static inline std::int64_t lateUs = 0;
  static inline std::vector<std::int64_t> untilUs;
  static bool until(std::int64_t deadline, platform::Waker* waker) {
    untilUs.push_back(deadline);
    if (waker && waker->pending()) return false;
    FakeTime::counter = std::max(FakeTime::counter, deadline + lateUs);
    return true;
  }
  static void reset(std::int64_t late) {
    lateUs = late;
    untilUs.clear();
  }
};

const Clock kFakeAbsolute{&FakeTime::now, &FakeTime::frequency, &FakeTime::sleep,
                          &FakeSleep::until};

struct PreciseCase {
  std::int64_t enteredUs;
  std::int64_t lateUs;  // how late the fake sleep wakes
};

class PreciseWait : public ::testing::TestWithParam<PreciseCase> {};

// The contract: the period ends at the first reading after 2000 us, whatever
// the entry point and however late the sleep woke; the sleep goes to the
// margin before the end and only when the wait is entered before that.
TEST_P(PreciseWait, EndsAtTheFirstReadingAfter2000us) {
  const auto c = GetParam();
  Stopwatch w(kFakeAbsolute);
  const double margin = w.wakeMargin.us();
  FakeSleep::reset(c.lateUs);
  enterAfter(w, c.enteredUs);
  EXPECT_TRUE(w.preciseWait());
  const bool sleeps = c.enteredUs < 2000 - margin;
  ASSERT_EQ(FakeSleep::untilUs.size(), sleeps ? 1u : 0u);
  EXPECT_TRUE(FakeTime::sleptUs.empty());  // never the relative sleep
  if (sleeps) {
    EXPECT_EQ(FakeSleep::untilUs[0], 1000000 + static_cast<std::int64_t>(2000 - margin));
  }
  const double endUs = std::max<double>(c.enteredUs, sleeps ? 2000 - margin + c.lateUs : 0);
  if (endUs <= 2000) {
    EXPECT_GT(w.lastPeriodUs, 2000.0);
    EXPECT_LT(w.lastPeriodUs, 2002.0);
  } else {
    // The entry reading, or the one right after the late wake-up, is past
    // the end: no spin, that reading is the period.
    EXPECT_DOUBLE_EQ(w.lastPeriodUs, endUs);
  }
  // lap then restart: the next interval starts after the measured one.
  EXPECT_GE(w.lastInterval, w.lastPeriodUs);
  EXPECT_EQ(w.startTick, w.nowTick + 1);
}

INSTANTIATE_TEST_SUITE_P(Entry, PreciseWait,
                         ::testing::Values(PreciseCase{500, 0}, PreciseCase{500, 30},
                                           PreciseCase{1500, 0}, PreciseCase{1799, 10},
                                           PreciseCase{1900, 0}, PreciseCase{2500, 0},
                                           // woke past the margin, and past the end
                                           PreciseCase{500, 250}, PreciseCase{1080, 700}));

TEST(PreciseWait, AClockWithoutAbsoluteSleepSleepsWhatIsLeft) {
  Stopwatch w(kFake);
  enterAfter(w, 500);
  w.preciseWait();
  ASSERT_EQ(FakeTime::sleptUs.size(), 1u);
  EXPECT_EQ(FakeTime::sleptUs[0], static_cast<std::int64_t>(2000 - 500 - w.wakeMargin.us()));
  EXPECT_GT(w.lastPeriodUs, 2000.0);
  EXPECT_LT(w.lastPeriodUs, 2002.0);
}

TEST(PreciseWait, ANotificationEndsTheWaitEarlyAndIsTaken) {
  platform::Waker waker;
  Stopwatch w(kFakeAbsolute);
  FakeSleep::reset(0);
  // Pending before the sleep: the sleep returns at once, the period ends at
  // that reading.
  enterAfter(w, 700);
  waker.notify();
  EXPECT_FALSE(w.preciseWait(&waker));
  EXPECT_FALSE(waker.pending());
  EXPECT_LT(w.lastPeriodUs, 710.0);
  EXPECT_EQ(w.startTick, w.nowTick + 1);
  // Entered inside the margin: the spin sees it.
  enterAfter(w, 1990);
  waker.notify();
  EXPECT_FALSE(w.preciseWait(&waker));
  EXPECT_LT(w.lastPeriodUs, 1992.0);
  // None: the period runs to its end, and the margin is not fed by a
  // woken sleep.
  enterAfter(w, 500);
  EXPECT_TRUE(w.preciseWait(&waker));
  EXPECT_GT(w.lastPeriodUs, 2000.0);
  EXPECT_LT(w.lastPeriodUs, 2002.0);
}

// A notification sent during the spin of a period that then ends on its own
// is for the pass that follows; it must not end the next wait at once.
TEST(PreciseWait, ANotificationIsTakenWhicheverWayTheWaitEnded) {
  platform::Waker waker;
  Stopwatch w(kFakeAbsolute);
  FakeSleep::reset(0);
  enterAfter(w, 2500);  // no sleep, no spin
  waker.notify();
  EXPECT_TRUE(w.preciseWait(&waker));
  EXPECT_FALSE(waker.pending());
}

TEST(WakeMargin, RisesAtOnceToALateWakeUpAndNeverPastItsBound) {
  WakeMargin m(500);
  const double start = m.us();
  m.record(start + 30);
  EXPECT_DOUBLE_EQ(m.us(), start + 30 + WakeMargin::kGuardUs);
  m.record(5000);
  EXPECT_DOUBLE_EQ(m.us(), 500.0);
  WakeMargin oneMs(1000);
  oneMs.record(900);
  EXPECT_DOUBLE_EQ(oneMs.us(), 920.0);
}

TEST(WakeMargin, ComesDownToTheRecentWakeUpsButNotBelowItsFloor) {
  WakeMargin m(500);
  m.record(400);
  EXPECT_DOUBLE_EQ(m.us(), 420.0);
  // 64 punctual wake-ups push the one late one out of the window.
  for (int i = 0; i < WakeMargin::kWindow; ++i) m.record(i % 2 ? 4.0 : 8.0);
  EXPECT_DOUBLE_EQ(m.us(), WakeMargin::kMinUs);
  // A steady 100 us lateness settles at its percentile, plus a quarter and
  // the guard.
  for (int i = 0; i < WakeMargin::kWindow; ++i) m.record(100.0);
  EXPECT_DOUBLE_EQ(m.us(), 100.0 * 1.25 + WakeMargin::kGuardUs);
  // One outlier in 64 is above the percentile: it raises the margin when it
  // happens, and the window forgets it.
  for (int i = 0; i < WakeMargin::kWindow; ++i) m.record(i == 3 ? 300.0 : 100.0);
  EXPECT_DOUBLE_EQ(m.us(), 100.0 * 1.25 + WakeMargin::kGuardUs);
  // Negative or NaN lateness (a clock that went wrong) counts as on time.
  for (int i = 0; i < WakeMargin::kWindow; ++i) m.record(i % 2 ? -50.0 : std::nan(""));
  EXPECT_DOUBLE_EQ(m.us(), WakeMargin::kMinUs);
}

// The margin the wait uses is the one its sleeps taught it: a steadily late
// sleep moves the sleep's target earlier, so that the periods still end at
// 2000 us and not late.
TEST(PreciseWait, LearnsTheLatenessOfItsSleeps) {
  Stopwatch w(kFakeAbsolute);
  for (int i = 0; i < 80; ++i) {
    FakeSleep::reset(300);
    enterAfter(w, 100);
    w.preciseWait();
    if (i > 0) {
      EXPECT_GT(w.lastPeriodUs, 2000.0) << i;
      EXPECT_LT(w.lastPeriodUs, 2002.0) << i;
    }
  }
  EXPECT_DOUBLE_EQ(w.wakeMargin.us(), 300.0 * 1.25 + WakeMargin::kGuardUs);
}

struct CoarseCase {
  std::int64_t u;
  std::int64_t sleptUs;  // 0: no sleep
};

class CoarsePace : public ::testing::TestWithParam<CoarseCase> {};

TEST_P(CoarsePace, SleepsByTheMicrosecondsSoFar) {
  const auto c = GetParam();
  Stopwatch w(kFake);
  enterAfter(w, c.u);
  w.coarsePace();
  if (c.sleptUs == 0) {
    EXPECT_TRUE(FakeTime::sleptUs.empty());
  } else {
    ASSERT_EQ(FakeTime::sleptUs.size(), 1u);
    EXPECT_EQ(FakeTime::sleptUs[0], c.sleptUs);
  }
  EXPECT_DOUBLE_EQ(w.lastPeriodUs, static_cast<double>(c.u));
  // carry = (second reading - start) - 2000; the second reading comes one
  // count after the first (every read moves the fake counter) plus the sleep.
  EXPECT_DOUBLE_EQ(w.carryUs, static_cast<double>(c.u + 1 + c.sleptUs - 2000));
}

INSTANTIATE_TEST_SUITE_P(Boundaries, CoarsePace,
                         ::testing::Values(CoarseCase{499, 2000}, CoarseCase{500, 0},
                                           CoarseCase{501, 1000}, CoarseCase{999, 1000},
                                           CoarseCase{1000, 0}));

TEST(Stopwatch, CarryShortensTheNextCoarseSleep) {
  Stopwatch w(kFake);
  enterAfter(w, 400);
  w.carryUs = 200;  // earlier periods ran long: u = 600, one 1 ms sleep
  w.coarsePace();
  ASSERT_EQ(FakeTime::sleptUs.size(), 1u);
  EXPECT_EQ(FakeTime::sleptUs[0], 1000);
  EXPECT_DOUBLE_EQ(w.lastPeriodUs, 600.0);
}

TEST(Stopwatch, HugeCarrySaturatesInsteadOfOverflowing) {
  Stopwatch w(kFake);
  enterAfter(w, 10);
  w.carryUs = 1e12;
  w.coarsePace();
  EXPECT_TRUE(FakeTime::sleptUs.empty());
  EXPECT_DOUBLE_EQ(w.lastPeriodUs, 2147483647.0);
}

}  // namespace
}  // namespace vr::base
