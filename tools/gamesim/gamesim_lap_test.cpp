// The scripted lap, and what the engine's own decoders read from each racing
// game's telemetry gamesim writes: the same angles, accelerations (with and
// without gravity), speeds and rates as driven, signs included, for every
// racing game; and a recording in the host's --record format replayed as
// any of them gives back its channels within float precision.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "sources/assetto_corsa_decoder.h"
#include "sources/beamng_decoder.h"
#include "sources/dirt_rally2_decoder.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/f1_decoder.h"
#include "sources/forza_decoder.h"
#include "sources/gran_turismo_decoder.h"
#include "sources/gravity.h"
#include "sources/il2_decoder.h"
#include "sources/rbr_decoder.h"
#include "sources/iracing_decoder.h"
#include "sources/lfs_decoder.h"
#include "sources/pcars2_decoder.h"
#include "sources/raceroom_decoder.h"
#include "sources/lmu_decoder.h"
#include "sources/rfactor2_decoder.h"
#include "sources/truck_sim_decoder.h"
#include "sources/wrc_decoder.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/racing_encoders.h"
#include "tools/gamesim/recording.h"

namespace vr::gamesim {
namespace {

using namespace base;
using Bytes = std::span<const std::uint8_t>;

double angleDiff(double a, double b) { return wrapDeg(a - b); }

TEST(LapScript, DrivesEveryPhaseWithTheRightSigns) {
  struct Check {
    double t;
    const char* phase;
  };
  for (const Check& c : {Check{1, "straight"}, Check{6, "straight"}, Check{11.5, "braking"},
                         Check{17, "corner"}, Check{22, "kerb"}, Check{24, "straight"}}) {
    EXPECT_STREQ(lapPhaseAt(c.t), c.phase) << c.t;
    EXPECT_STREQ(lapPhaseAt(c.t + kLapEnd), c.phase) << "the next lap";
  }
  const auto at = [](double t, int k) { return lapAt(t).values[k]; };
  // Power: forward acceleration, the nose up.
  EXPECT_GT(at(6, longitu_accel), 4);
  EXPECT_GT(at(6, pitch_position), 0.5);
  // Braking: hard deceleration, the nose down.
  EXPECT_LT(at(11.5, longitu_accel), -9);
  EXPECT_LT(at(11.5, pitch_position), -1.5);
  EXPECT_LT(at(11.5, longitu_accel_g), 0);
  // The right-hander: acceleration to the right, yawing right, the body
  // leaning out (left side down), the heading a quarter turn on.
  EXPECT_GT(at(17, lateral_accel), 5);
  EXPECT_GT(at(17, yaw_speed), 15);
  EXPECT_LT(at(17, roll_position), -1.5);
  EXPECT_LT(at(17, lateral_accel_g), at(17, lateral_accel)) << "gravity from the lean, leftwards";
  EXPECT_NEAR(angleDiff(at(kLapKerbStart, yaw_position), at(kLapCornerStart, yaw_position)), 90,
              1e-9);
  // The kerb: the vertical shakes both ways, the roll rocks.
  double up = 0, down = 0, rollRate = 0;
  for (double t = kLapKerbStart; t < kLapKerbEnd; t += 0.01) {
    up = std::max(up, at(t, vertica_accel));
    down = std::min(down, at(t, vertica_accel));
    rollRate = std::max(rollRate, std::fabs(at(t, roll_speed)));
  }
  EXPECT_NEAR(up, kKerbVerticalAccel, 0.1);
  EXPECT_NEAR(down, -kKerbVerticalAccel, 0.1);
  EXPECT_GT(rollRate, 30);
  EXPECT_EQ(at(16, vertica_accel), 0) << "no kerb in the corner";
  // Rates are the angles' slopes.
  const double h = 1e-3;
  EXPECT_NEAR(at(11.5, pitch_speed),
              (at(11.5 + h, pitch_position) - at(11.5 - h, pitch_position)) / (2 * h), 1e-3);
  // The lap closes: speed and attitude meet the start of the next one.
  for (int k : {longitu_speed, longitu_accel, lateral_accel, pitch_position, roll_position})
    EXPECT_NEAR(at(kLapEnd - 1e-9, k), at(kLapEnd, k), 1e-6) << channelNames[k - 1];
}

// What the engine reads from one frame of a game's telemetry, as its reader
// applies it: the decoder, the gravity split, WRC's previous record.
struct Engine {
  GameData data;
  GameData previous;  // WRC
  std::int32_t acPacket = -1;
  double rf2Stamp = 0;
  std::int32_t iracingTick = sources::kIRacingNoTick;
  std::uint32_t rbrSteps = 0xFFFFFFFF;
  sources::GranTurismoHistory gt7;
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(sources::kIRacingCopySize);
  std::vector<std::uint8_t> blocks[2];  // the game's blocks, kept from frame to frame
};

bool decodeFrame(const std::string& key, const RacingEncoder& e, const GameData& c,
                 std::uint32_t frame, Engine& engine) {
  GameData& d = engine.data;
  if (e.datagrams) {
    std::vector<Datagram> out;
    e.datagrams(c, frame, out);
    bool all = true;
    for (const Datagram& g : out) {
      const Bytes b(g.data(), g.size());
      if (key == "dirtrally2")
        all &= sources::decodeDirtRally2(b, d);
      else if (key == "dirtrally2std") {
        d.timeFrame = 1000.0 / 60;
        all &= sources::decodeDirtRally2Standard(b, d, engine.previous);
      } else if (key == "f1" || key == "f1_25")
        all &= sources::applyF1(b, d);
      else if (key == "forza")
        all &= sources::decodeForza(b, d);
      else if (key == "wrc") {
        d.timeFrame = 1000.0 / 60;
        all &= sources::decodeWrc(b, d, engine.previous);
      } else if (key == "beamng")
        all &= sources::applyBeamNg(b, d);
      else if (key == "lfs")
        all &= sources::applyLfs(b, d);
      else if (key == "il2")
        all &= sources::decodeIl2(b, d);
      else if (key == "rbr")
        all &= sources::decodeRbr(b, d, engine.rbrSteps);
      else if (key == "gt7")
        all &= sources::decodeGranTurismo(b, engine.gt7, d);
      else
        return false;
    }
    if (key == "f1" || key == "f1_25" || key == "beamng" || key == "lfs") sources::addGravity(d);
    return all && !out.empty();
  }
  std::vector<std::uint8_t>* blocks = engine.blocks;
  std::span<std::uint8_t> views[2];
  for (int i = 0; i < 2; ++i) {
    blocks[i].resize(e.blocks[i].size);
    views[i] = blocks[i];
  }
  e.write(c, frame, views);
  const Bytes b(blocks[0].data(), blocks[0].size());
  if (key == "assettocorsa" || key == "assettocorsaevo") {
    if (key == "assettocorsa" && (blocks[1].size() != 1320 || blocks[1][4] != 2)) return false;
    return sources::decodeAssettoCorsa(b, d, engine.acPacket);
  }
  if (key == "raceroom")
    return sources::raceRoomState(b) == sources::R3eState::kLive && sources::decodeRaceRoom(b, d);
  if (key == "pcars2") return sources::pcars2Playing(b) && sources::decodePCars2(b, d);
  if (key == "ets2") return sources::decodeTruckSim(b, d);
  if (key == "rfactor2")
    return sources::rfactor2Marker(b) != sources::kRFactor2Invalid &&
           sources::decodeRFactor2(b, d, engine.rf2Stamp);
  if (key == "lmu") return sources::decodeLmu(b, d, engine.rf2Stamp);
  if (key == "iracing") {
    const bool fresh = sources::decodeIRacing(b, engine.copy, engine.iracingTick, d) ==
                       sources::IRacingRead::kNewBuffer;
    sources::removeGravity(d);
    return fresh;
  }
  return false;
}

// Every channel the game carries, as `expected` has it, within float
// precision (`relative` of the value, at least `absolute`).
void expectCarried(const RacingEncoder& e, const GameData& expected, const GameData& got,
                   double absolute, double relative) {
  const double* x = expected.values;
  const double* v = got.values;
  const auto near = [&](int k) {
    const double tol = absolute + relative * std::fabs(x[k]);
    if (k == yaw_position)
      EXPECT_NEAR(angleDiff(v[k], x[k]), 0, tol) << channelNames[k - 1];
    else
      EXPECT_NEAR(v[k], x[k], tol) << channelNames[k - 1];
  };
  if (e.carried & kAngles)
    for (int k : {yaw_position, pitch_position, roll_position}) near(k);
  if (e.carried & kAccels)
    for (int k : {lateral_accel, longitu_accel, vertica_accel}) near(k);
  if (e.carried & (kAccels | kAccelsWithG))
    for (int k : {lateral_accel_g, longitu_accel_g, vertica_accel_g, lateral_accel, longitu_accel,
                  vertica_accel})
      near(k);
  if (e.carried & kSpeeds)
    for (int k : {lateral_speed, longitu_speed, vertica_speed}) near(k);
  if (e.carried & kRates)
    for (int k : {yaw_speed, pitch_speed, roll_speed}) near(k);
  if (e.carried & kAngularAccels)
    for (int k : {yaw_accel, pitch_accel, roll_accel}) near(k);
  if (e.carried & kCarSpeed)
    for (int k : {speed, rpm}) near(k);
  if (e.carried & kSpeed) near(speed);
}

const char* const kRacingKeys[] = {
    "dirtrally2", "f1",     "wrc",      "beamng",  "lfs",  "assettocorsa",  "assettocorsaevo",
    "raceroom",   "pcars2", "rfactor2", "iracing", "ets2", "dirtrally2std", "f1_25",
    "forza",      "lmu",    "il2",      "rbr",     "gt7"};

TEST(LapThroughEveryGame, TheEngineReadsTheLapAsDriven) {
  for (const char* key : kRacingKeys) {
    SCOPED_TRACE(key);
    const GameEntry* game = findGame(key);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->racing, nullptr);
    const RacingEncoder& e = *game->racing;
    Engine engine;
    // The reader's first look at iRacing only takes the tick count.
    decodeFrame(key, e, lapAt(0), 0, engine);
    std::uint32_t frame = 1;
    // Two laps, so the heading goes round past 360 too.
    for (double t = 0; t < 2 * kLapEnd; t += 1.0 / 16, ++frame) {
      SCOPED_TRACE(std::string(lapPhaseAt(t)) + " at t=" + std::to_string(t));
      GameData driven = lapAt(t);
      if (e.ratesInRadians)
        for (int k : {yaw_speed, pitch_speed, roll_speed})
          driven.values[k] = degToRad(driven.values[k]);
      ASSERT_TRUE(decodeFrame(key, e, driven, frame, engine));
      expectCarried(e, driven, engine.data, 2e-4, 2e-6);
    }
  }
}

TEST(LapThroughEveryGame, EveryRacingRowHasAnEncoder) {
  int racing = 0;
  for (const GameEntry& g : gameTable) {
    if (g.telemetry != Telemetry::udpBytes && g.telemetry != Telemetry::block) continue;
    ++racing;
    EXPECT_NE(g.racing, nullptr) << g.key;
    if (g.racing) {
      EXPECT_EQ(g.telemetry == Telemetry::udpBytes, g.racing->datagrams != nullptr) << g.key;
      // The wind follows the speed: every game playing the lap carries it
      // but DiRT Rally 2's 96-byte motion output and IL-2, which have none.
      const std::string key = g.key;
      EXPECT_EQ((g.racing->carried & (kSpeed | kCarSpeed)) != 0,
                key != "dirtrally2" && key != "il2")
          << g.key;
    }
  }
  EXPECT_EQ(racing, static_cast<int>(std::size(kRacingKeys)));
}

// The host's --record layout: tick, game_id, the 41 input channels, the cue
// outputs; plus a column of a later host that replay must ignore.
std::string recordingOf(double from, int ticks) {
  std::ostringstream csv;
  csv << "tick,game_id";
  for (int k = 0; k < simtools_axis4b; ++k) csv << ',' << channelNames[k];
  for (int a = 0; a < kAxes; ++a) csv << ",cue_" << a;
  csv << ",note\n";
  char field[32];
  for (int i = 0; i < ticks; ++i) {
    const GameData d = lapAt(from + i * kRecordingTickSeconds);
    csv << 1000 + i << ",5";
    for (int k = 1; k <= simtools_axis4b; ++k) {
      std::snprintf(field, sizeof field, ",%.9g", d.values[k]);  // float precision
      csv << field;
    }
    for (int a = 0; a < kAxes; ++a) csv << "," << 0.5 * a;
    csv << ",x\n";
  }
  return csv.str();
}

TEST(Replay, ARecordingReplaysAsEveryGameWithItsChannels) {
  // The braking zone into the corner and the kerb: 3 s of ticks.
  std::istringstream in(recordingOf(kLapBrakeStart + 2, 1500));
  Recording r;
  std::string error;
  ASSERT_TRUE(readRecording(in, r, error)) << error;
  ASSERT_EQ(r.rows.size(), 1500u);
  EXPECT_EQ(r.gameId, 5);
  EXPECT_EQ(r.channelColumns, simtools_axis4b);
  EXPECT_NEAR(recordingLength(r), 1499 * 0.002, 1e-12);
  EXPECT_EQ(rowAt(r, 0), 0u);
  EXPECT_EQ(rowAt(r, 0.002), 1u);
  EXPECT_EQ(rowAt(r, 0.0039), 1u);
  EXPECT_EQ(rowAt(r, 100), 1499u);
  EXPECT_EQ(rowAt(r, 1e300), 1499u);
  EXPECT_EQ(rowAt(r, -5), 0u);
  for (const char* key : kRacingKeys) {
    SCOPED_TRACE(key);
    const RacingEncoder& e = *findGame(key)->racing;
    Engine engine;
    decodeFrame(key, e, r.rows[0], 0, engine);
    for (std::size_t i = 0; i < r.rows.size(); i += 7) {
      SCOPED_TRACE(i);
      ASSERT_TRUE(decodeFrame(key, e, r.rows[i], static_cast<std::uint32_t>(i + 1), engine));
      expectCarried(e, r.rows[i], engine.data, 2e-4, 2e-6);
    }
  }
}

TEST(Replay, RejectsWhatIsNotARecording) {
  const std::string header = "tick,game_id,lateral_accel,roll_position\n";
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"empty", "", "empty file"},
      {"no tick column", "game_id,lateral_accel\n5,1\n", "no \"tick\" column"},
      {"no channel", "tick,game_id,cue_0\n1,5,0\n", "no input channel column"},
      {"no rows", header, "no rows"},
      {"short row", header + "1,5,0.5\n", "line 2: 3 fields, the header has 4"},
      {"bad number", header + "1,5,0.5,abc\n", "line 2: column 4: not a number"},
      {"empty field", header + "1,5,,1\n", "line 2: column 3: not a number"},
      {"NaN tick", header + "nan,5,0,0\n", "not a tick"},
      {"game id past an int", header + "1,130e10,0,0\n", "line 2: column 2: not a tick or game"},
      {"falling ticks", header + "2,5,0,0\n2,5,0,0\n", "line 3: tick 2 does not follow tick 2"},
      {"units row only", header + "unit,,m/s^2,deg\n", "no rows"},
      {"units row later", header + "1,5,0,0\nunit,,m/s^2,deg\n", "line 3: column 1: not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    Recording r;
    std::string error;
    EXPECT_FALSE(readRecording(in, r, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  // Windows line ends and a trailing empty line are fine.
  std::istringstream crlf(header + "1,5,0.25,-2\r\n2,5,0.5,-3\r\n\r\n");
  Recording r;
  std::string error;
  ASSERT_TRUE(readRecording(crlf, r, error)) << error;
  ASSERT_EQ(r.rows.size(), 2u);
  EXPECT_EQ(r.rows[1].values[lateral_accel], 0.5);
  EXPECT_EQ(r.rows[1].values[roll_position], -3);
  // The host's units row after the header holds no values.
  std::istringstream withUnits(header + "unit,,m/s^2,deg\r\n1,5,0.25,-2\n");
  ASSERT_TRUE(readRecording(withUnits, r, error)) << error;
  ASSERT_EQ(r.rows.size(), 1u);
  EXPECT_EQ(r.rows[0].values[roll_position], -2);
}

}  // namespace
}  // namespace vr::gamesim
