// Host threads hammer every cue setting and the snapshot drains while a tick
// thread runs the game-source loop's cue steps. Meant for the TSan build; it
// also checks that no snapshot record reaches the host twice and that no
// fade restart is lost.
#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cueing/cue_test_support.h"

namespace vr::cueing {
namespace {

using testing::CueRig;
namespace ch = base;

const char* const kChains[] = {
    "EMALP(VALUE;10)",
    "GAIN(EMAHP(VALUE;50);2)",
    "CROP(GAIN(VALUE;3);-1;1)",
    "NOISE(VALUE;0.5;100;7)",
    "SINUS(VALUE;1;2)",
    "LDYNLP(VALUE;1;1;0)",
    "GAIN(VALUE;",
    "value",
    "",
};

struct TickThread {
  CueRig& rig;
  double frameMs;
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> ticks{0};
  std::thread thread;

  TickThread(CueRig& r, double frame) : rig(r), frameMs(frame) {
    thread = std::thread([this] {
      std::uint64_t n = 0;
      while (!stop.load()) {
        ++n;
        rig.data.values[ch::lateral_speed] = static_cast<double>(n);  // record id
        rig.data.values[ch::lateral_accel_g] = std::sin(n * 0.01) * 5;
        rig.data.values[ch::speed] = static_cast<double>(n % 300);
        rig.tick(static_cast<int>((n / 150) % 2), frameMs);
        ticks.store(n);
      }
    });
  }
  void waitTicks(std::uint64_t more) {
    std::uint64_t target = ticks.load() + more;
    while (ticks.load() < target) std::this_thread::yield();
  }
  ~TickThread() {
    stop.store(true);
    thread.join();
  }
};

TEST(CueConcurrency, HostThreadsHammerWhileTickRuns) {
  auto rig = std::make_unique<CueRig>();
  for (int a = 0; a < 22; ++a) {
    rig->install(0, a, kChains[a % 6]);
    rig->install(1, a, kChains[(a + 1) % 6]);
  }
  for (auto& l : rig->inputLimits) {
    l.min = -10;
    l.max = 10;
  }

  DofLimitTable rigLimits;
  std::atomic<bool> hostsStop{false};
  std::vector<std::vector<double>> drainedIds(2);
  std::atomic<int> drainOrderErrors{0};
  {
    TickThread tick(*rig, 2.0);
    std::vector<std::thread> hosts;
    hosts.emplace_back([&] {  // installs, good and bad
      std::mt19937 rng(1);
      while (!hostsStop.load()) {
        rig->install(static_cast<int>(rng() % 3), static_cast<int>(rng() % 24), kChains[rng() % 9]);
      }
    });
    hosts.emplace_back([&] {  // axis switches and belt mix
      std::mt19937 rng(2);
      while (!hostsStop.load()) {
        setActiveAxis(rig->cue, static_cast<int>(rng() % 3), static_cast<int>(rng() % 24),
                      static_cast<int>(rng() % 2));
        setBeltMix(rig->cue.profiles, static_cast<int>(rng() % 2), static_cast<int>(rng() % 44),
                   (rng() % 100) / 50.0);
      }
    });
    hosts.emplace_back([&] {  // limits, fade starts and the status reads
      std::mt19937 rng(3);
      double sink = 0;
      while (!hostsStop.load()) {
        double lo = -static_cast<double>(rng() % 20), hi = static_cast<double>(rng() % 20);
        setInputDofLimit(rig->inputLimits, rng() % 10, lo, hi);
        setRigDofLimit(rigLimits, static_cast<int>(rng() % 25), lo, hi);
        startOutputFade(rig->fade);
        sink += fadePercent(rig->fade) + weightPercent(rig->transition.airWeight.load()) +
                weightPercent(rig->transition.groundWeight.load()) +
                rig->transition.activeProfile.load();
      }
      EXPECT_GE(sink, 0.0);
    });
    for (int d = 0; d < 2; ++d) {
      hosts.emplace_back([&, d] {  // two drainers competing for the same records
        while (!hostsStop.load()) {
          int n = 0;
          auto* acc = static_cast<double*>(
              takeSnapshots(rig->accelerationHistory, rig->accelerationLock, &n));
          for (int i = 0; i < n; ++i) {
            double id = acc[i * ch::kValueSlots + ch::lateral_speed];
            if (!drainedIds[d].empty() && id <= drainedIds[d].back()) drainOrderErrors.fetch_add(1);
            drainedIds[d].push_back(id);
          }
          freeSnapshots(acc);
          void* calc = takeSnapshots(rig->calculationHistory, rig->calculationLock, &n);
          freeSnapshots(calc);
          std::this_thread::yield();
        }
      });
    }
    tick.waitTicks(20000);
    hostsStop.store(true);
    for (auto& h : hosts) h.join();
  }

  EXPECT_EQ(drainOrderErrors.load(), 0) << "each drain hands out records oldest first";
  std::vector<double> all = drainedIds[0];
  all.insert(all.end(), drainedIds[1].begin(), drainedIds[1].end());
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end())
      << "a record reached the host twice";
  EXPECT_GT(all.size(), 1000u) << "the drainers did get records";

  // Whatever the hosts left behind, the cue state is still usable.
  for (int k = 0; k < 3; ++k) rig->tick(0, 1e9);
  EXPECT_EQ(fadePercent(rig->fade), 100.0);
}

TEST(CueConcurrency, FadeRestartFromHostIsNeverLost) {
  // With a frame time of 0 a consumed restart leaves the progress at exactly
  // 0, while a lost one would leave the 1 set before it.
  auto rig = std::make_unique<CueRig>();
  ASSERT_TRUE(rig->install(0, 21, "VALUE"));
  TickThread tick(*rig, 0.0);
  int lost = 0;
  std::mt19937 rng(4);
  for (int round = 0; round < 3000; ++round) {
    rig->fade.fadeProgress.store(1.0);
    tick.waitTicks(1);
    for (unsigned spin = rng() % 2000; spin > 0; --spin)
      std::atomic_signal_fence(std::memory_order_seq_cst);
    startOutputFade(rig->fade);
    EXPECT_EQ(fadePercent(rig->fade), 0.0);
    tick.waitTicks(2);
    if (rig->fade.fadeProgress.load() != 0.0) ++lost;
  }
  EXPECT_EQ(lost, 0);
}

}  // namespace
}  // namespace vr::cueing
