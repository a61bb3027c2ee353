// The rFactor 2 plug-in DLL under Wine: our stand-in game (another process,
// named "rFactor2.exe") loads it and drives two sessions and a restart of
// the game; the engine's game sources in this process detect the game,
// connect to the block the plug-in fills and read the scripted vehicle as
// the game's record has it. Under the dedicated server's name the plug-in
// makes no block.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "companions/rfactor2/testing/rf2_script.h"
#include "companions/testing/standin_game.h"
#include "sources/game_source_set.h"
#include "sources/rfactor2_reader.h"
#include "tools/gamesim/testing/source_set_runs.h"

namespace vr::companions {
namespace {

using namespace base;

// The stand-in rFactor 2 under a game's executable name.
struct StandInGame : testing::StandInGame {
  explicit StandInGame(const std::string& exeName, const std::vector<std::string>& args = {})
      : testing::StandInGame(VR_STANDIN, exeName, VR_PLUGIN, args) {}
};

// The engine's reading of the game's own record, as a plug-in that copies
// it faithfully gives it.
GameData expected(int session) {
  std::vector<std::uint8_t> r(testing::kRecordSize);
  testing::vehicleRecord(session, 0, 1.0, r.data());
  GameData d;
  double last = 0;
  EXPECT_TRUE(sources::decodeRFactor2(r, d, last));
  return d;
}

void expectVehicle(int session, const GameData& got) {
  const GameData want = expected(session);
  for (int k = 1; k < kValueSlots; ++k) {
    ASSERT_TRUE(std::isfinite(got.values[k])) << k;
    EXPECT_NEAR(got.values[k], want.values[k], 1e-9) << "channel " << k;
  }
}

TEST(Rf2Plugin, UnderTheDedicatedServerItStaysOut) {
  StandInGame game("rFactor2 Dedicated.exe");
  EXPECT_EQ(game.finish(), 0) << "the stand-in found a block";
  EXPECT_FALSE(sources::blockPresent(sources::kRFactor2Name));
}

// What the stand-in is worth: called one slot off, as the game would call
// a plug-in with GCC's two destructor slots, the plug-in's answers fail its
// checks.
TEST(Rf2Plugin, AVtableOneSlotOffIsCaught) {
  StandInGame game("rf2_one_slot_off.exe", {"--shift", "1"});
  const int status = game.finish();
  EXPECT_NE(status, 0);
  EXPECT_NE(status, -1) << "it ended";
}

TEST(Rf2Plugin, TheEngineReadsTwoSessionsAndARestart) {
  sources::GameSourceSet set;
  {
    StandInGame game("rFactor2.exe");
    ASSERT_TRUE(game.waitFlag("driving1"));
    ASSERT_TRUE(gamesim::detectWithin(set, 10));
    EXPECT_EQ(set.getGameID(), sources::kRFactor2);
    ASSERT_TRUE(set.connectGame());
    EXPECT_GT(gamesim::readFor(set, 0.6), 10) << "a new record every 20 ms";
    expectVehicle(1, set.data);

    // The next session's clock starts again; the engine keeps reading.
    game.say("next");
    ASSERT_TRUE(game.waitFlag("driving2"));
    gamesim::readFor(set, 0.1);
    EXPECT_GT(gamesim::readFor(set, 0.6), 10) << "the second session is new data";
    expectVehicle(2, set.data);

    game.say("stop");
    EXPECT_EQ(game.finish(), 0) << "the plug-in answered the game as it must";
    // The record written just before the game left may still be unread.
    gamesim::readFor(set, 0.1);
    EXPECT_EQ(gamesim::readFor(set, 0.3), 0) << "nothing new once the game has gone";
  }
  // The game starts again while the engine still holds the block: the new
  // plug-in's stamps go on above the old ones.
  StandInGame again("rFactor2.exe");
  ASSERT_TRUE(again.waitFlag("driving1"));
  EXPECT_GT(gamesim::readFor(set, 0.6), 10) << "the restarted game is new data";
  expectVehicle(1, set.data);
  again.say("next");
  ASSERT_TRUE(again.waitFlag("driving2"));
  again.say("stop");
  EXPECT_EQ(again.finish(), 0);
  set.resetGame();
}

}  // namespace
}  // namespace vr::companions
