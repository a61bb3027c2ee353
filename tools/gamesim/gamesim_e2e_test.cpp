// gamesim against the engine's game sources: a copy of gamesim named like
// the game runs as its own process, GameSourceSet detects it, connects and
// reads the scripted flight, and loses it when gamesim ends. MSFS goes
// through the SimConnect double loaded in this process, fed by gamesim
// through the double's channel. Natively and under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "sources/game_source_set.h"
#include "sources/simconnect_reader.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/telemetry_encoders.h"
#include "tools/gamesim/testing/gamesim_process.h"
#include "tools/gamesim/testing/source_set_runs.h"

namespace vr::gamesim {
namespace {

using namespace base;
using Clock = std::chrono::steady_clock;

constexpr double kDegToRad = 3.14159265358979 / 180;

// gamesim under a game's executable name, as its own process.
class GameSim : public GameSimProcess {
 public:
  GameSim(const std::string& key, const std::string& exeName, double start)
      : GameSimProcess(VR_GAMESIM_EXE, key, exeName, start) {}
};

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
  for (const Case& c :
       {Case{"xplane", "X-Plane.exe", 0, "Xplane"}, Case{"dcs", "DCS.exe", 1, "DCS"},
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
    // X-Plane's speed channel is its ground speed in mph (the others send none).
    if (c.gameId == 0) EXPECT_NEAR(v[speed], turn.speed * kMphPerMs, 0.01);
    EXPECT_NEAR(v[roll_position], turn.rollDeg, 0.01);
    EXPECT_NEAR(v[yaw_speed], turn.yawRateDeg, 0.01);
    EXPECT_NEAR(v[lateral_accel], 0.0, 0.01);
    EXPECT_NEAR(v[vertica_accel], turn.verticalAccel, 0.01);
    EXPECT_NEAR(v[vertica_gravi], 9.80665 * std::cos(3 * kDegToRad) * std::cos(25 * kDegToRad),
                1e-3);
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
    const int ground = set.reader(sources::kMsfs2020).groundState;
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
  EXPECT_FALSE(set.readerAs<sources::SimConnectReader>(sources::kMsfs2020).hasConnection());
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
    const ConsoleAddress address(g.consolePort != 0);
    sources::GameSourceSet set;
    EXPECT_TRUE(detectWithin(set, 5));
    EXPECT_EQ(set.getGameID(), g.gameId);
    EXPECT_TRUE(sim.stop());
  }
}

}  // namespace
}  // namespace vr::gamesim
