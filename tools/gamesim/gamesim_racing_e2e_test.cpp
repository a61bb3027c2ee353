// The racing games end to end: gamesim, named like the game, holds one
// moment of the scripted lap (or of a recording) in the game's own
// telemetry; the engine's GameSourceSet detects it, connects and reads the
// moment's angles, accelerations with and without gravity, speeds and rates,
// signs included. Natively the shared-memory games also play under the bare
// block names a Proton game's bridge uses. Natively and under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sources/game_source_set.h"
#include "sources/gran_turismo_reader.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/testing/gamesim_process.h"
#include "tools/gamesim/testing/source_set_runs.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/racing_encoders.h"
#include "tools/gamesim/recording.h"

namespace vr::gamesim {
namespace {

using namespace base;
using Clock = std::chrono::steady_clock;

// The channels the game carries, as expected, within float precision.
void expectCarried(std::uint32_t carried, const GameData& x, const GameData& got) {
  const auto near = [&](int k) {
    const double tol = 2e-4 + 2e-6 * std::fabs(x.values[k]);
    const double d = got.values[k] - x.values[k];
    EXPECT_NEAR(k == yaw_position ? wrapDeg(d) : d, 0, tol)
        << channelNames[k - 1] << " read " << got.values[k] << ", driven " << x.values[k];
  };
  if (carried & kAngles)
    for (int k : {yaw_position, pitch_position, roll_position}) near(k);
  if (carried & (kAccels | kAccelsWithG))
    for (int k : {lateral_accel, longitu_accel, vertica_accel, lateral_accel_g, longitu_accel_g,
                  vertica_accel_g})
      near(k);
  if (carried & kSpeeds)
    for (int k : {lateral_speed, longitu_speed, vertica_speed}) near(k);
  if (carried & kRates)
    for (int k : {yaw_speed, pitch_speed, roll_speed}) near(k);
  if (carried & kAngularAccels)
    for (int k : {yaw_accel, pitch_accel, roll_accel}) near(k);
}

// gamesim holding a moment as game `key`; the engine's reading of it.
void playAndRead(const GameEntry& g, double start, const std::vector<std::string>& extra,
                 const GameData& expected) {
  const std::string exe = g.exe ? g.exe : std::string(g.key) + "_sim.exe";
  std::vector<std::string> args = {"--hold"};
  args.insert(args.end(), extra.begin(), extra.end());
  GameSimProcess sim(VR_GAMESIM_EXE, g.key, exe, start, args);
  ASSERT_TRUE(sim.running());
  // The console is found only at the address the host gave.
  const ConsoleAddress address(g.consolePort != 0);
  EXPECT_EQ(address.set, g.consolePort != 0);
  sources::GameSourceSet set;
  ASSERT_TRUE(detectWithin(set, 5));
  EXPECT_EQ(set.getGameID(), g.gameId);
  ASSERT_TRUE(set.connectGame());
  EXPECT_GT(readFor(set, 0.4), 3) << "new data as the frames come";
  expectCarried(g.racing->carried, expected, set.data);
  EXPECT_TRUE(sim.stop());
  EXPECT_TRUE(set.resetGame());
}

GameData drivenAt(const RacingEncoder& e, double t) {
  GameData d = lapAt(t);
  if (e.ratesInRadians)
    for (int k : {yaw_speed, pitch_speed, roll_speed}) d.values[k] = degToRad(d.values[k]);
  return d;
}

TEST(RacingEndToEnd, EveryGameBrakesAndTurnsRightForTheEngine) {
  for (const GameEntry& g : gameTable) {
    if (!g.racing) continue;
    for (const double t : {11.5, 17.0}) {  // braking; the right-hander
      SCOPED_TRACE(std::string(g.key) + " " + lapPhaseAt(t));
      playAndRead(g, t, {}, drivenAt(*g.racing, t));
    }
  }
}

#if VR_PROTON_NAMES
TEST(RacingEndToEnd, ProtonBridgesBareBlockNames) {
  for (const GameEntry& g : gameTable) {
    if (!g.racing || g.telemetry != Telemetry::block) continue;
    SCOPED_TRACE(g.key);
    playAndRead(g, 17, {"--bare-names"}, drivenAt(*g.racing, 17));
    // gamesim made nothing under the Local name: the engine found the bare one.
    std::string block = g.racing->blocks[0].name;
    if (block.rfind("Local\\", 0) == 0) {
      EXPECT_FALSE(std::filesystem::exists("/dev/shm/Local_" + block.substr(6)));
    }
  }
}
#endif

TEST(RacingEndToEnd, ARecordingReplaysThroughTheEngine) {
  // A recording in the host's --record layout of 2 s over the kerb.
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() /
      ("vr_replay_" +
       std::to_string(static_cast<long long>(Clock::now().time_since_epoch().count())) + ".csv");
  {
    std::ofstream csv(file);
    csv << "tick,game_id";
    for (int k = 0; k < simtools_axis4b; ++k) csv << ',' << channelNames[k];
    csv << ",cue_0\n";
    char field[32];
    for (int i = 0; i < 1000; ++i) {
      const GameData d = lapAt(kLapKerbStart + i * kRecordingTickSeconds);
      csv << i << ",14";
      for (int k = 1; k <= simtools_axis4b; ++k) {
        std::snprintf(field, sizeof field, ",%.9g", d.values[k]);
        csv << field;
      }
      csv << ",0\n";
    }
  }
  Recording r;
  std::string error;
  {
    std::ifstream in(file);  // closed before the end: Windows removes no open file
    ASSERT_TRUE(readRecording(in, r, error)) << error;
  }
  const double at = 0.55;  // seconds into the recording
  for (const char* key : {"dirtrally2", "rfactor2"}) {
    SCOPED_TRACE(key);
    playAndRead(*findGame(key), at, {"--replay", file.string()}, r.rows[rowAt(r, at)]);
  }
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace vr::gamesim
