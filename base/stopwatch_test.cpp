#include "base/stopwatch.h"

#include <gtest/gtest.h>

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
  w.restart();         // start 0, counter 1
  FakeTime::counter = 400;
  w.lap();             // interval 400
  EXPECT_DOUBLE_EQ(w.meanInterval, 2.0);
  w.startTick = 400;
  FakeTime::counter = 800;
  w.lap();             // interval 400 again
  EXPECT_DOUBLE_EQ(w.meanInterval, 2.0 + (400 - 2.0) / 200);
}

struct PreciseCase {
  std::int64_t enteredUs;
  bool sleeps;
};

class PreciseWait : public ::testing::TestWithParam<PreciseCase> {};

TEST_P(PreciseWait, SleepsOnlyEarlyAndEndsJustPast2000us) {
  const auto c = GetParam();
  Stopwatch w(kFake);
  enterAfter(w, c.enteredUs);
  w.preciseWait();
  EXPECT_EQ(FakeTime::sleptUs.size(), c.sleeps ? 1u : 0u);
  if (c.sleeps) {
    EXPECT_EQ(FakeTime::sleptUs[0], 1000);
  }
  if (c.enteredUs <= 2000) {
    EXPECT_GT(w.lastPeriodUs, 2000.0);
    EXPECT_LT(w.lastPeriodUs, 2002.0);
  } else {
    // No spin: the single reading on entry is the period.
    EXPECT_DOUBLE_EQ(w.lastPeriodUs, static_cast<double>(c.enteredUs));
  }
  // lap then restart: the next interval starts after the measured one.
  EXPECT_GE(w.lastInterval, w.lastPeriodUs);
  EXPECT_EQ(w.startTick, w.nowTick + 1);
}

INSTANTIATE_TEST_SUITE_P(Entry, PreciseWait,
                         ::testing::Values(PreciseCase{500, true}, PreciseCase{999, true},
                                           PreciseCase{1000, false}, PreciseCase{1500, false},
                                           PreciseCase{2500, false}));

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
