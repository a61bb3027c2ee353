// gamesim against the engine's game sources: a copy of gamesim named like
// the game runs as its own process, GameSourceSet detects it, connects and
// reads the scripted flight, and loses it when gamesim ends. MSFS goes
// through the SimConnect double loaded in this process, fed by gamesim
// through the double's channel. Natively and under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "sources/game_source_set.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/game_table.h"

namespace vr::gamesim {
namespace {

namespace fs = std::filesystem;
using namespace engine;
using Clock = std::chrono::steady_clock;

constexpr double kDeg = 3.14159265358979 / 180;

// gamesim copied to a private folder under the game's executable name and
// started there; stopped through its stop file (so it removes its blocks),
// or by its pid if it does not end.
class GameSim {
 public:
  GameSim(const std::string& key, const std::string& exeName, double start) : exe_(exeName) {
    const fs::path self = platform::selfExecutablePath();
    dir_ = fs::temp_directory_path() /
           ("vr_gamesim_" + std::to_string(static_cast<long long>(platform::counterNow())));
    fs::create_directories(dir_);
    const fs::path exe = dir_ / exeName;
    fs::copy_file(self.parent_path() / VR_GAMESIM_EXE, exe, fs::copy_options::overwrite_existing);
    stopFile_ = dir_ / "stop";
    const fs::path ready = dir_ / "ready";
    started_ = platform::spawnProcess({exe.string(), "--game", key, "--seconds", "0", "--start",
                                       std::to_string(start), "--quiet", "--stop-file",
                                       stopFile_.string(), "--ready-file", ready.string()},
                                      child_);
    // Listed under its name, with its port, block or server in place.
    for (int i = 0; started_ && i < 1000 && !(fs::exists(ready) && platform::processRunning(exeName)); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~GameSim() {
    stop();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  bool running() const { return started_ && platform::processRunning(exe_); }
  // Asks gamesim to end and waits for it; true when it ended by itself.
  bool stop() {
    if (!started_) return true;
    started_ = false;
    std::ofstream(stopFile_) << "stop\n";
    for (int i = 0; i < 300 && platform::processRunning(exe_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (platform::processRunning(exe_)) {
      platform::killProcess(child_);
      return false;
    }
    return platform::waitProcess(child_) == 0;
  }

 private:
  std::string exe_;
  fs::path dir_;
  fs::path stopFile_;
  platform::ChildProcess child_;
  bool started_ = false;
};

bool detectWithin(sources::GameSourceSet& set, double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end)
    if (set.detectGame()) return true;
  return false;
}

// Reads as the game-source loop does, one call per 2 ms, for `seconds`;
// the number of calls that took new data.
int readFor(sources::GameSourceSet& set, double seconds) {
  int fresh = 0;
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    if (set.readGameData()) ++fresh;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return fresh;
}

std::string nameOf(const sources::GameSourceSet& set) {
  char name[sources::kGameNameCapacity] = {};
  set.gameName(name);
  return name;
}

TEST(GamesimEndToEnd, UdpFlightSimulatorsInTheBankedTurn) {
  struct Case {
    const char* key;
    const char* exe;
    int gameId;
    const char* name;
  };
  // The steady part of the turn: pitch 3, bank 25, speed 45 m/s.
  const FlightState turn = flightAt(40);
  for (const Case& c : {Case{"xplane", "X-Plane.exe", 0, "Xplane"}, Case{"dcs", "DCS.exe", 1, "DCS"},
                        Case{"condor2", "Condor.exe", 6, "Condor2"}}) {
    SCOPED_TRACE(c.key);
    sources::GameSourceSet set;
    GameSim sim(c.key, c.exe, 37);
    ASSERT_TRUE(sim.running());
    ASSERT_TRUE(detectWithin(set, 5));
    EXPECT_EQ(set.getGameID(), c.gameId);
    EXPECT_EQ(nameOf(set), c.name);
    ASSERT_TRUE(set.connectGame());
    EXPECT_GT(readFor(set, 0.5), 5) << "about 60 datagrams a second";

    const double* v = set.data.values;
    EXPECT_NEAR(v[pitch_position], turn.pitchDeg, 0.01);
    EXPECT_NEAR(v[roll_position], turn.rollDeg, 0.01);
    EXPECT_NEAR(v[yaw_speed], turn.yawRateDeg, 0.01);
    EXPECT_NEAR(v[lateral_accel], 0.0, 0.01);
    EXPECT_NEAR(v[vertica_accel], turn.verticalAccel, 0.01);
    EXPECT_NEAR(v[vertica_gravi], 9.80665 * std::cos(3 * kDeg) * std::cos(25 * kDeg), 1e-3);
    EXPECT_NEAR(v[vertica_accel_g], v[vertica_accel] + v[vertica_gravi], 1e-9);
    EXPECT_GT(set.data.timeFrame, 0.0);
    EXPECT_LT(set.data.timeFrame, 200.0);

    EXPECT_TRUE(sim.stop());
    readFor(set, 0.1);  // what was still queued
    EXPECT_EQ(readFor(set, 0.3), 0) << "nothing new once gamesim has gone";
    EXPECT_TRUE(set.resetGame());
    EXPECT_EQ(set.getGameID(), -1);
  }
}

TEST(GamesimEndToEnd, MsfsLandsThroughTheSimConnectDouble) {
  sources::GameSourceSet set;
  GameSim sim("msfs2020", "FlightSimulator.exe", 56);  // two seconds before touch-down
  ASSERT_TRUE(sim.running());
  ASSERT_TRUE(detectWithin(set, 5));
  EXPECT_EQ(set.getGameID(), 2);
  EXPECT_EQ(nameOf(set), "MSFS2020");
  ASSERT_TRUE(set.connectGame());

  // While connected, every call reports new data; the ground contact
  // switches from air to ground at the touch-down.
  bool sawAir = false, sawLanding = false;
  int calls = 0, fresh = 0;
  const auto end = Clock::now() + std::chrono::seconds(8);
  while (Clock::now() < end && !sawLanding) {
    ++calls;
    if (set.readGameData()) ++fresh;
    const int ground = set.msfs2020.groundState;
    if (ground == 0) sawAir = true;
    if (sawAir && ground == 1) sawLanding = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(sawAir);
  EXPECT_TRUE(sawLanding);
  EXPECT_EQ(fresh, calls);
  EXPECT_EQ(set.requestedProfile(), 1);

  // gamesim's end sends the quit record: the reader closes the connection
  // and reports nothing new from then on.
  EXPECT_TRUE(sim.stop());
  readFor(set, 0.3);
  EXPECT_FALSE(set.msfs2020.hasConnection());
  EXPECT_EQ(readFor(set, 0.2), 0);
  EXPECT_TRUE(set.resetGame());
}

TEST(GamesimEndToEnd, EveryProbeStepCanBeMadeToSucceed) {
  // gamesim playing each game in turn, under the game's executable name
  // where detection looks for one: detection finds exactly that game.
  for (const GameEntry& g : gameTable) {
    SCOPED_TRACE(g.key);
    const std::string exe = g.exe ? g.exe : std::string(g.key) + "_sim.exe";
    GameSim sim(g.key, exe, 40);
    ASSERT_TRUE(sim.running());
    sources::GameSourceSet set;
    EXPECT_TRUE(detectWithin(set, 5));
    EXPECT_EQ(set.getGameID(), g.gameId);
    EXPECT_TRUE(sim.stop());
  }
}

}  // namespace
}  // namespace vr::gamesim
