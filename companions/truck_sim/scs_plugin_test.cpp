// The truck simulator plug-in DLL under Wine, for both games: the engine
// (this process) has made the block before the game starts, our stand-in
// game (another process, named "eurotrucks2.exe" or "amtrucks.exe") loads
// the plug-in and drives the scripted truck; the engine detects the game,
// reads the truck, and stops reading when the game pauses and when it has
// shut the plug-in down.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "companions/truck_sim/testing/scs_script.h"
#include "companions/testing/standin_game.h"
#include "platform/shared_memory.h"
#include "sources/game_source_set.h"
#include "sources/truck_sim_reader.h"
#include "tools/gamesim/testing/source_set_runs.h"

namespace vr::companions {
namespace {

using namespace base;

// The stand-in truck simulator as one of the two games.
struct StandInGame : testing::StandInGame {
  StandInGame(const std::string& exeName, const char* gameId)
      : testing::StandInGame(VR_STANDIN, exeName, VR_PLUGIN, {gameId}) {}
};

TEST(ScsPlugin, TheEngineReadsBothGames) {
  struct Case {
    const char* exe;
    const char* gameId;
  };
  std::vector<std::uint8_t> image(sources::kTruckSize);
  testing::expectedBlock(image.data(), true);
  GameData want;
  ASSERT_TRUE(sources::decodeTruckSim(image, want));

  for (const Case& c : {Case{"eurotrucks2.exe", "eut2"}, Case{"amtrucks.exe", "ats"}}) {
    SCOPED_TRACE(c.exe);
    // The engine got there first: the block exists before the plug-in loads.
    platform::SharedMemory first;
    ASSERT_TRUE(first.createOrOpen(sources::kTruckName, sources::kTruckSize));
    ASSERT_NE(first.mapView(sources::kTruckSize, false), nullptr);
    const auto* running = static_cast<const std::uint8_t*>(first.view());

    sources::GameSourceSet set;
    StandInGame game(c.exe, c.gameId);
    ASSERT_TRUE(game.waitFlag("driving"));
    ASSERT_TRUE(gamesim::detectWithin(set, 10));
    EXPECT_EQ(set.getGameID(), sources::kTruckSim);
    ASSERT_TRUE(set.connectGame());
    EXPECT_GT(gamesim::readFor(set, 0.5), 50) << "every tick while running";
    for (int k = 1; k < kValueSlots; ++k) {
      ASSERT_TRUE(std::isfinite(set.data.values[k])) << k;
      EXPECT_NEAR(set.data.values[k], want.values[k], 1e-9) << "channel " << k;
    }
    EXPECT_EQ(std::memcmp(first.view(), image.data(), sources::kTruckSize), 0);

    game.say("pause");
    ASSERT_TRUE(game.waitFlag("paused"));
    EXPECT_EQ(*running, 0);
    EXPECT_EQ(gamesim::readFor(set, 0.3), 0) << "paused: nothing new";
    game.say("stop");
    EXPECT_EQ(game.finish(), 0) << "the plug-in negotiated and registered as it must";
    EXPECT_EQ(*running, 0) << "shut down: not running";
    EXPECT_EQ(gamesim::readFor(set, 0.3), 0);
    set.resetGame();
  }
}

}  // namespace
}  // namespace vr::companions
