// A game that goes silent and comes back: the output fade after the
// reconnection glides over the whole fade time, however long the search
// took. DiRT Rally 2 is played on loopback and found by the real detection;
// the engine runs on a clock that never really sleeps, so the 6 s of silence
// are moved on by hand.
#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "cueing/output_fade.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"
#include "sources/testing/game_fixtures.h"
#include "sources/testing/loopback_sender.h"

namespace vr::engine {
namespace {

constexpr int kPort = 20778;  // DiRT Rally 2

std::vector<std::uint8_t> datagram(int i) {
  std::vector<std::uint8_t> b(96, 0);
  const auto put = [&](std::size_t at, float v) {
    const auto bits = std::bit_cast<std::uint32_t>(v);
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(bits >> (8 * k));
  };
  put(24, 0.1f + 0.0001f * static_cast<float>(i % 1000));  // lateral g, never frozen
  put(32, 1.0f);
  return b;
}

class ReconnectFade : public ::testing::Test {
 protected:
  void connect() {
    sources::testing::UdpSender playing(kPort, datagram(0));
    for (int i = 0; i < 200 && !e.gameConnected; ++i) gameSourceTick(e);
    ASSERT_TRUE(e.gameConnected);
    ASSERT_EQ(e.gameSources.getGameID(), 5);
  }
  // One datagram, then the tick that reads it.
  void liveTick() {
    sender.send(kPort, datagram(++sent));
    for (int tries = 0; tries < 50; ++tries) {
      gameSourceTick(e);
      if (e.staleTicks == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "datagram " << sent << " was not read";
  }
  double percent() const { return cueing::fadePercent(e.fade); }

  MotionEngine e{testing::kFastClock};
  sources::testing::LoopbackSender sender;
  int sent = 0;
};

TEST_F(ReconnectFade, TheFadeAfterAReconnectionTakesTheFadeTime) {
  e.setMotionsystemready(1);
  connect();
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  for (int i = 0; i < 20; ++i) gameSourceTick(e);  // what the sender thread left waiting
  for (int i = 0; i < 100; ++i) liveTick();

  // Silent: the reads come back empty until the game is given up.
  for (int i = 0; i < 1001 && e.gameConnected; ++i) gameSourceTick(e);
  ASSERT_FALSE(e.gameConnected);
  ASSERT_EQ(percent(), 0.0);
  testing::FastClock::counter += 6'000'000;  // 6 s of searching

  connect();
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // The connection measured the whole search as the frame time, which the
  // first tick after it hands to the fade.
  EXPECT_GT(e.loopStopwatch.intervalMs(), 6000.0) << "the frame time reports what was measured";
  gameSourceTick(e);
  EXPECT_LT(percent(), 1.0) << "one tick after the reconnection";
  for (int i = 0; i < 20; ++i) gameSourceTick(e);

  // From here the fade runs on live telemetry: time it in loop time.
  double elapsedMs = 0;
  const double startPercent = percent();
  ASSERT_LT(startPercent, 5.0);
  int ticks = 0;
  while (percent() < 100.0 && ticks < 10000) {
    liveTick();
    if (HasFatalFailure()) return;
    elapsedMs += e.loopStopwatch.intervalMs();
    ++ticks;
  }
  ASSERT_EQ(percent(), 100.0);
  const double fadeMs = elapsedMs / (1.0 - startPercent / 100.0);
  EXPECT_NEAR(fadeMs, 4000.0, 200.0) << ticks << " ticks";
}

}  // namespace
}  // namespace vr::engine
