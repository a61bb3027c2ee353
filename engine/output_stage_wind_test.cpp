// The engine's wind output through the game-source tick, against fan_peer on
// a pty (wind/with_fan_peer.sh starts it): the first output tick starts the
// fan port, later ticks send the wind byte, profile 0's axis-21 switch gates
// it, the loop's reset pauses it and the end of the loop stops it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "cueing/cue_computation.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"
#include "wind/wind_output.h"

namespace vr::engine {
namespace {

using namespace std::chrono_literals;

const Clock& kFast = testing::kFastClock;

using testing::kSilentGame;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
const std::string kPort = env("VR_FAN_PORT");
const std::string kDir = env("VR_FANPEER_DIR");

std::vector<int> received() {
  std::ifstream in(kDir + "/fanlog-" + kPort);
  std::vector<int> out;
  std::string hex;
  long long ms;
  while (in >> hex >> ms) out.push_back(std::stoi(hex, nullptr, 16));
  return out;
}

// The log once it has stopped growing for 60 ms.
std::vector<int> settled() {
  auto got = received();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(60ms);
    auto now = received();
    if (now.size() == got.size()) break;
    got = now;
  }
  return got;
}

class WindTick : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(kPort.empty()) << "run through with_fan_peer.sh";
    connect();
    e.setMotionsystemready(1);
    e.fade.fadeTime = 1.0;  // the fade settles within a tick
    auto ctx = e.cueContext();
    ASSERT_TRUE(cueing::installFilterString(ctx, 0, 21, "VALUE"));
    e.gameSources.data.values[base::speed] = 50.0;  // wind byte 127
    e.outputHold = true;
    ticks(5);
    const std::u16string port(kPort.begin(), kPort.end());
    ASSERT_TRUE(wind::initWindSerial(e.windOutput, port.c_str(), 9600, u"8N1", 5));
  }
  void connect() {
    e.gameSources.connected[kSilentGame] = 1;
    e.gameConnected = true;
    e.outputHold = false;
  }
  void ticks(int n) {
    for (int i = 0; i < n; ++i) gameSourceTick(e);
  }
  // Ticks paced by real time, so the sending thread gets its turns.
  void slowTicks(int n) {
    for (int i = 0; i < n; ++i) {
      gameSourceTick(e);
      std::this_thread::sleep_for(2ms);
    }
  }

  MotionEngine e{kFast};
};

TEST_F(WindTick, OutputTicksStartThePortAndSendTheWindByte) {
  const std::size_t before = settled().size();
  e.outputHold = false;
  ticks(1);
  EXPECT_TRUE(e.windOutput.isRunning());
  slowTicks(30);
  auto got = settled();
  ASSERT_GT(got.size(), before + 2);
  EXPECT_EQ(got[before], 0);  // the start's zero
  EXPECT_EQ(got.back(), 127);

  // profile 1's switch does not matter; profile 0's stops the updates
  auto ctx = e.cueContext();
  cueing::setActiveAxis(ctx, 1, 21, 0);
  slowTicks(30);
  auto more = settled();
  EXPECT_GT(more.size(), got.size());
  EXPECT_EQ(more.back(), 127);
  cueing::setActiveAxis(ctx, 0, 21, 0);
  slowTicks(5);
  const std::size_t afterSwitch = settled().size();  // a byte queued before may still go
  slowTicks(30);
  EXPECT_EQ(settled().size(), afterSwitch);
  e.windOutput.stop();
}

TEST_F(WindTick, TheResetPausesAndTheNextOutputTickResumes) {
  e.outputHold = false;
  ticks(1);
  ASSERT_TRUE(e.windOutput.isRunning());
  slowTicks(20);
  dropGameSource(e);
  auto got = settled();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), 0);  // the pause
  const std::size_t paused = got.size();
  ticks(50);  // detection passes: no output stage, the fans stay at 0
  EXPECT_EQ(settled().size(), paused);
  connect();
  slowTicks(20);
  got = settled();
  EXPECT_GT(got.size(), paused);
  EXPECT_EQ(got.back(), 127);
  e.windOutput.stop();
}

TEST_F(WindTick, TheEndOfTheLoopStopsTheOutput) {
  e.outputHold = false;
  ticks(1);
  ASSERT_TRUE(e.windOutput.isRunning());
  slowTicks(10);
  ASSERT_TRUE(e.startGamesourceThread());
  std::this_thread::sleep_for(100ms);
  e.stopGamesourceThread();
  EXPECT_FALSE(e.windOutput.isRunning());
  const auto got = settled();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), 0);
}

}  // namespace
}  // namespace vr::engine
