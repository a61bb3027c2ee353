// Engine construction and the game-source thread's life. This program is
// its own process, so the first construction really is the first.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "base/error_log.h"
#include "engine/motion_engine.h"
#include "include/vellorapid.h"
#include "platform/testing/wait_for.h"
#include "platform/thread.h"

namespace vr::engine {
namespace {

using namespace std::chrono_literals;

// The loop's thread start runs lap on a fresh interval, which makes the
// frame time non-zero: the sign that a new loop began.
bool waitForLoopStart(MotionEngine& e) {
  return platform::testing::waitFor([&] { return e.loopStopwatch.lastInterval > 0; });
}

// Must run first: nothing has touched the engine yet.
TEST(EngineLifecycle, A_ConcurrentFirstCallsBuildOneEngineWithStartValues) {
  constexpr int kThreads = 8;
  std::vector<MotionEngine*> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&seen, i] { seen[i] = &MotionEngine::instance(); });
  for (auto& t : threads) t.join();
  for (auto* p : seen) EXPECT_EQ(p, seen[0]);

  MotionEngine& e = *seen[0];
  EXPECT_FALSE(e.gameConnected);
  EXPECT_FALSE(e.loopRunning);
  EXPECT_TRUE(e.outputHold);
  EXPECT_FALSE(e.motionSystemReady);
  EXPECT_FALSE(e.motionCancelActive);
  EXPECT_EQ(e.loopStopwatch.precise, 1);
  EXPECT_EQ(e.profileAir.name, "Profil AIR");
  EXPECT_EQ(e.profileGround.name, "Profil GROUND");
  EXPECT_EQ(e.rigPose.rigPoseName, "Local\\motionRigPose");
  EXPECT_EQ(e.rigPose.rigPoseSize, 512u);
  EXPECT_EQ(e.rigPose.motionCancelFilter, 60.0);
  EXPECT_EQ(e.rigPose.motionCancelGain, 1.0);
  EXPECT_EQ(e.fade.fadeProgress, 1.0);
  EXPECT_EQ(e.fade.fadeTime, 4000.0);
  EXPECT_FALSE(e.transition.transitionRunning);
  EXPECT_EQ(e.transition.activeProfile, 0);
  EXPECT_EQ(e.transition.airWeight, 1.0);
  EXPECT_EQ(e.transition.groundWeight, 0.0);
  EXPECT_EQ(e.transition.transitionTime, 200.0);
  EXPECT_EQ(e.staleTicks, 0);
  EXPECT_EQ(e.frozenTicks, 0);
  for (int a = 0; a < kAxes; ++a) {
    EXPECT_EQ(e.rigLimits[a].min, 0.0);
    EXPECT_EQ(e.inputLimits[a].max, 0.0);
  }
  for (auto b : e.controllerFrame) EXPECT_EQ(b, 0);
  EXPECT_FALSE(e.loopThread.joinable());
  EXPECT_FALSE(e.windOutput.isRunning());
  EXPECT_FALSE(e.windOutput.isInit());
  EXPECT_EQ(getMotionDataTimeFrame(), 0.0);
  EXPECT_EQ(getGameTimeFrame(), 0.0);
}

TEST(EngineLifecycle, StopBeforeAnyStartReturnsAtOnce) {
  stopGamesource_Thread();
  EXPECT_FALSE(MotionEngine::instance().loopRunning);
}

TEST(EngineLifecycle, PrecisionSetBeforeAStartIsOverwrittenByIt) {
  MotionEngine& e = MotionEngine::instance();
  setTimerPrecision(0);
  EXPECT_EQ(e.loopStopwatch.precise, 0);
  e.loopStopwatch.lastInterval = 0;
  startGamesource_Thread();
  ASSERT_TRUE(waitForLoopStart(e));
  EXPECT_EQ(e.loopStopwatch.precise, 1);
  setTimerPrecision(0);  // after the start it sticks
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(e.loopStopwatch.precise, 0);
  stopGamesource_Thread();
  EXPECT_FALSE(e.loopThread.joinable());
}

TEST(EngineLifecycle, SecondStartWhileRunningCreatesNoThread) {
  MotionEngine& e = MotionEngine::instance();
  startGamesource_Thread();
  ASSERT_TRUE(e.loopRunning);
  // Any further creation would now fail; the second start must not try.
  platform::failThreadCreationForTest(true);
  startGamesource_Thread();
  platform::failThreadCreationForTest(false);
  EXPECT_TRUE(e.loopRunning);
  EXPECT_TRUE(e.loopThread.joinable());
  stopGamesource_Thread();
  EXPECT_FALSE(e.loopRunning);
  EXPECT_FALSE(e.loopThread.joinable());
}

// A stop right after a start, 100 times on one thread and 100 times from
// two threads at once: every stop returns, the sequential ones with the
// loop ended and joined. Racing a start on another thread, a stop may come
// first (that start then runs its loop) but may never wait on a loop it
// cannot end; a last stop always ends whatever runs.
TEST(EngineLifecycle, StopRightAfterStartEndsTheLoopEveryTime) {
  MotionEngine& e = MotionEngine::instance();
  int leftRunning = 0;
  for (int round = 0; round < 100; ++round) {
    startGamesource_Thread();
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 41));
    stopGamesource_Thread();
    if (e.loopRunning || e.loopThread.joinable()) ++leftRunning;
  }
  EXPECT_EQ(leftRunning, 0);

  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    std::atomic<bool> go{false};
    std::thread starter([&] {
      while (!go) std::this_thread::yield();
      startGamesource_Thread();
    });
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
      while (!go) std::this_thread::yield();
      if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 13));
      stopGamesource_Thread();
      stopped = true;
    });
    go = true;
    starter.join();
    const bool returned = platform::testing::waitFor([&] { return stopped.load(); }, 10s);
    if (!returned) {
      stopGamesource_Thread();  // lets the stuck stop's join end
      stopper.join();
      FAIL() << "stopGamesource_Thread waited on a loop it had not stopped";
    }
    stopper.join();
    stopGamesource_Thread();
    EXPECT_FALSE(e.loopRunning);
    EXPECT_FALSE(e.loopThread.joinable());
  }
}

TEST(EngineLifecycle, StartStopStartRunsANewLoopWithItsReset) {
  MotionEngine& e = MotionEngine::instance();
  startGamesource_Thread();
  stopGamesource_Thread();
  e.loopStopwatch.lastInterval = 0;
  e.outputHold = false;
  e.transition.airWeight = 0.25;
  e.staleTicks = 7;
  startGamesource_Thread();
  ASSERT_TRUE(waitForLoopStart(e));
  stopGamesource_Thread();
  // The reset at thread start ran again.
  EXPECT_TRUE(e.outputHold);
  EXPECT_EQ(e.transition.airWeight, 1.0);
  EXPECT_EQ(e.staleTicks, 0);
  EXPECT_FALSE(e.gameConnected);
}

TEST(EngineLifecycle, MotionSystemReadyStartsTheFadeOnChangesOnly) {
  MotionEngine& e = MotionEngine::instance();
  struct Step {
    int ready;
    bool flagAfter;
    bool fadeStarted;
  } steps[] = {{1, true, true},  {1, true, false},  {2, true, false},
               {0, false, true}, {0, false, false}, {-1, false, false}};
  for (const auto& s : steps) {
    e.fade.fadeProgress = 1.0;
    setMotionsystemready(s.ready);
    EXPECT_EQ(e.motionSystemReady, s.flagAfter) << s.ready;
    EXPECT_EQ(cueing::fadePercent(e.fade) == 0.0, s.fadeStarted) << s.ready;
  }
}

TEST(EngineLifecycle, FailedThreadCreationIsLoggedAndLeavesTheEngineRestartable) {
  MotionEngine& e = MotionEngine::instance();
  namespace fs = std::filesystem;
  const fs::path log = fs::path(ErrorLog::logFolder()) / "errorlog.txt";
  // Other logs of the engine keep the file open (Windows cannot remove it
  // then): look only at what this start adds.
  std::error_code ec;
  const auto before = fs::exists(log) ? fs::file_size(log, ec) : 0;
  platform::failThreadCreationForTest(true);
  startGamesource_Thread();  // must not throw into a C host
  platform::failThreadCreationForTest(false);
  EXPECT_FALSE(e.loopRunning);
  EXPECT_FALSE(e.loopThread.joinable());
  std::ifstream in(log, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(before));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("[ERROR] ["), std::string::npos);
  EXPECT_NE(text.find("game-source thread"), std::string::npos);
  startGamesource_Thread();
  EXPECT_TRUE(e.loopRunning);
  stopGamesource_Thread();
}

}  // namespace
}  // namespace vr::engine
