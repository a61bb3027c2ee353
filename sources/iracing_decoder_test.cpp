// The iRacing mapping decoder against SDK blocks built here: a header, a
// variable table and rotating data buffers placed where the header says.
// Malformed headers (every offset and length the block describes) must be
// refused before anything is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/gravity.h"
#include "sources/iracing_decoder.h"
#include "sources/testing/decoder_checks.h"
#include "sources/testing/ibt_file.h"
#include "sources/testing/racing_blocks.h"

namespace vr::sources {
namespace {

using namespace base;
using testing::kMarker;
using testing::markedData;
using testing::SdkBlock;

constexpr double kPiLong = 3.141592653589793;

double deg(double r) { return r / kPiLong * 180.0; }

// The channels as they follow from buffer b's values: Pitch and PitchRate
// negated together (the engine's pitch is nose up), the lateral reading
// turned into the channel with gravity for this buffer's angles, the
// gravity components of those angles.
void expectBuffer(const GameData& d, int b) {
  const auto v = [b](int k) { return static_cast<double>(static_cast<float>(b * 10 + k + 0.5)); };
  const double pitch = -deg(v(8)) * kDegToRad, roll = deg(v(7)) * kDegToRad;
  EXPECT_DOUBLE_EQ(d.values[lateral_accel_g],
                   -v(0) + 2 * kGravity * std::cos(pitch) * std::sin(roll));
  EXPECT_DOUBLE_EQ(d.values[longitu_accel_g], v(1));
  EXPECT_DOUBLE_EQ(d.values[vertica_accel_g], v(2));
  EXPECT_DOUBLE_EQ(d.values[yaw_speed], v(3)) << "rates stay in rad/s";
  EXPECT_DOUBLE_EQ(d.values[roll_speed], v(4));
  EXPECT_DOUBLE_EQ(d.values[pitch_speed], -v(5));
  EXPECT_DOUBLE_EQ(d.values[yaw_position], deg(v(6)));
  EXPECT_DOUBLE_EQ(d.values[roll_position], deg(v(7)));
  EXPECT_DOUBLE_EQ(d.values[pitch_position], -deg(v(8)));
  EXPECT_DOUBLE_EQ(d.values[speed], v(9));
  const int written[] = {lateral_accel_g, longitu_accel_g, vertica_accel_g, yaw_speed,
                         roll_speed,      pitch_speed,     yaw_position,    roll_position,
                         pitch_position,  speed,           lateral_gravi,   longitu_gravi,
                         vertica_gravi};
  for (int s = 1; s <= 41; ++s)
    if (std::find(std::begin(written), std::end(written), s) == std::end(written)) {
      EXPECT_EQ(d.values[s], kMarker) << channelNames[s - 1] << " was written";
    }
}

void expectUnchanged(const GameData& before, const GameData& after) {
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

struct Decoder {
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(kIRacingCopySize);
  std::int32_t last = kIRacingNoTick;
  IRacingRead operator()(const SdkBlock& b, GameData& d) {
    return decodeIRacing(b.view(), copy, last, d);
  }
};

TEST(IRacingDecoder, TheNewestBufferIsReadOnceAndOnlyWhenNewer) {
  SdkBlock b;
  b.tick(0, 100).tick(1, 101);
  Decoder dec;
  GameData d = markedData();
  EXPECT_EQ(dec(b, d), IRacingRead::kRestarted) << "nothing read yet: the count is only taken";
  EXPECT_EQ(dec.last, 101);
  expectUnchanged(markedData(), d);

  b.tick(0, 102);
  EXPECT_EQ(dec(b, d), IRacingRead::kNewBuffer);
  EXPECT_EQ(dec.last, 102);
  expectBuffer(d, 0);

  GameData e = markedData();
  dec.last = 50;
  b.tick(0, 100);
  EXPECT_EQ(dec(b, e), IRacingRead::kNewBuffer) << "100 and 101: buffer 1";
  expectBuffer(e, 1);
  const GameData before = e;
  EXPECT_EQ(dec(b, e), IRacingRead::kSame);
  expectUnchanged(before, e);
  EXPECT_EQ(dec.last, 101);
}

TEST(IRacingDecoder, FallingCountsRestartTheCountingOnly) {
  SdkBlock b;
  b.tick(0, 3).tick(1, 2);
  Decoder dec;
  dec.last = 500;
  GameData d = markedData();
  EXPECT_EQ(dec(b, d), IRacingRead::kRestarted);
  EXPECT_EQ(dec.last, 3);
  expectUnchanged(markedData(), d);
  b.tick(1, 4);
  EXPECT_EQ(dec(b, d), IRacingRead::kNewBuffer);
  expectBuffer(d, 1);
}

TEST(IRacingDecoder, EqualCountsTakeTheLowerIndex) {
  SdkBlock b(4);
  b.tick(0, 7).tick(1, 9).tick(2, 9).tick(3, 8);
  Decoder dec;
  dec.last = 0;
  GameData d = markedData();
  EXPECT_EQ(dec(b, d), IRacingRead::kNewBuffer);
  expectBuffer(d, 1);
}

TEST(IRacingDecoder, SimulatorNotConnectedForgetsTheCount) {
  for (std::int32_t status : {0, 2, -2}) {
    SdkBlock b;
    b.put<std::int32_t>(4, status).tick(0, 100).tick(1, 101);
    b.put<std::int32_t>(32, -1);  // the rest of the header is not looked at
    Decoder dec;
    dec.last = 90;
    GameData d = markedData();
    EXPECT_EQ(dec(b, d), IRacingRead::kStopped) << status;
    EXPECT_EQ(dec.last, kIRacingNoTick);
    expectUnchanged(markedData(), d);
  }
  SdkBlock other;  // other status bits beside bit 0 do not matter
  other.put<std::int32_t>(4, 0x7FFF).tick(0, 5);
  Decoder dec;
  dec.last = 0;
  GameData d = markedData();
  EXPECT_EQ(dec(other, d), IRacingRead::kNewBuffer);
}

TEST(IRacingDecoder, VariablesAreFoundByTheirWholeName) {
  // Near misses first, then the real entries; a duplicate comes later and
  // loses; "Roll" points outside the buffer, "Yaw" is missing.
  SdkBlock b(1, {"YawRateX", "Pitc", "LatAccel", "LongAccel", "VertAccel", "YawRate", "RollRate",
                 "PitchRate", "Roll", "Pitch", "LatAccel"});
  b.variable(0, "YawRateX", 0).variable(1, "Pitc", 0);
  b.variable(2, "LatAccel", 0).variable(3, "LongAccel", 4).variable(4, "VertAccel", 8);
  b.variable(5, "YawRate", 12).variable(6, "RollRate", 16).variable(7, "PitchRate", 20);
  b.variable(8, "Roll", SdkBlock::kBufLen - 2).variable(9, "Pitch", 32);
  b.variable(10, "LatAccel", 40);
  // A name that fills all 32 characters is compared in full: never "Pitch".
  b.variable(1, std::string("Pitch") + std::string(27, 'x'), 0);
  b.tick(0, 1);
  Decoder dec;
  dec.last = 0;
  GameData d = markedData();
  ASSERT_EQ(dec(b, d), IRacingRead::kNewBuffer);
  EXPECT_DOUBLE_EQ(d.values[lateral_accel_g], -0.5 + 2 * d.values[lateral_gravi])
      << "the first LatAccel";
  EXPECT_DOUBLE_EQ(d.values[longitu_accel_g], 1.5);
  EXPECT_DOUBLE_EQ(d.values[yaw_speed], 3.5);
  EXPECT_DOUBLE_EQ(d.values[pitch_position], -deg(8.5));
  EXPECT_EQ(d.values[yaw_position], kMarker) << "missing: keeps its value";
  EXPECT_EQ(d.values[roll_position], kMarker) << "outside the buffer: keeps its value";

  b.variable(8, "Roll", -4);
  b.tick(0, 2);
  ASSERT_EQ(dec(b, d), IRacingRead::kNewBuffer);
  EXPECT_EQ(d.values[roll_position], kMarker) << "a negative offset is outside too";
}

TEST(IRacingDecoder, AMalformedHeaderIsRefusedBeforeAnythingIsRead) {
  using Change = std::function<void(SdkBlock&)>;
  struct Case {
    const char* what;
    Change change;
    std::size_t viewSize = SdkBlock::kSize;
  };
  const std::int32_t big = 2147483647;
  const Case cases[] = {
      {"view shorter than the status", [](SdkBlock&) {}, 7},
      {"view shorter than the header", [](SdkBlock&) {}, 47},
      {"no data buffer", [](SdkBlock& b) { b.put<std::int32_t>(32, 0); }},
      {"negative buffer count", [](SdkBlock& b) { b.put<std::int32_t>(32, -3); }},
      {"buffer table past the view", [](SdkBlock& b) { b.put<std::int32_t>(32, 254); }},
      {"huge buffer count", [big](SdkBlock& b) { b.put<std::int32_t>(32, big); }},
      {"negative buffer length", [](SdkBlock& b) { b.put<std::int32_t>(36, -1); }},
      {"buffer longer than the copy", [](SdkBlock& b) { b.put<std::int32_t>(36, 10001); }},
      {"latest buffer past the view", [](SdkBlock& b) { b.put<std::int32_t>(68, 4096 - 63); }},
      {"latest buffer offset negative", [](SdkBlock& b) { b.put<std::int32_t>(68, -64); }},
      {"latest buffer offset huge", [big](SdkBlock& b) { b.put<std::int32_t>(68, big); }},
      {"view ends inside the latest buffer", [](SdkBlock&) {}, SdkBlock::kData + 64 + 63},
      {"negative variable count", [](SdkBlock& b) { b.put<std::int32_t>(24, -1); }},
      {"variable table past the view", [](SdkBlock& b) { b.put<std::int32_t>(24, 28); }},
      {"huge variable count", [big](SdkBlock& b) { b.put<std::int32_t>(24, big); }},
      {"negative table offset", [](SdkBlock& b) { b.put<std::int32_t>(28, -144); }},
      {"table offset past the view", [](SdkBlock& b) { b.put<std::int32_t>(28, 4000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SdkBlock b;
    b.tick(0, 10).tick(1, 11);
    c.change(b);
    // Only the first viewSize bytes exist, as a smaller mapping would be.
    const std::vector<std::uint8_t> view(b.bytes.begin(),
                                         b.bytes.begin() + static_cast<long>(c.viewSize));
    std::vector<std::uint8_t> copy(kIRacingCopySize);
    std::int32_t last = 5;
    GameData d = markedData();
    EXPECT_EQ(decodeIRacing({view.data(), view.size()}, copy, last, d), IRacingRead::kMalformed);
    EXPECT_EQ(last, 5);
    expectUnchanged(markedData(), d);
  }
  // The limits themselves are accepted: 27 table entries (28 from 112 would
  // end at 4,144 > 4,096), a buffer as long as the copy, a buffer ending at
  // the view's end.
  SdkBlock edge;
  edge.put<std::int32_t>(24, 27).tick(0, 10).tick(1, 11);
  std::vector<std::uint8_t> copy(SdkBlock::kBufLen);
  std::int32_t last = 5;
  GameData d = markedData();
  EXPECT_EQ(decodeIRacing(edge.view(), copy, last, d), IRacingRead::kNewBuffer);
  copy.resize(SdkBlock::kBufLen - 1);
  edge.tick(1, 12);
  EXPECT_EQ(decodeIRacing(edge.view(), copy, last, d), IRacingRead::kMalformed);
  // The latest buffer (1) ending exactly at the view's end.
  copy.resize(kIRacingCopySize);
  edge.put<std::int32_t>(24, 9).tick(1, 13);
  EXPECT_EQ(
      decodeIRacing(edge.view().first(SdkBlock::kData + 2 * SdkBlock::kBufLen), copy, last, d),
      IRacingRead::kNewBuffer);
}

// A real memory map, taken while the player was out of the car: its header
// (323 variables, three rotating buffers, the newest the middle one), the
// variables at their real, unaligned offsets (several are 6-value arrays
// at 360 Hz; the first value is the one taken), every motion value 0.
TEST(IRacingDecoder, RecordedMapDecodesWithTheSimulatorsOwnLayout) {
  const testing::IbtFile map("iracing_ibt/live_test_file.ibt");
  ASSERT_TRUE(map.valid());
  std::vector<std::uint8_t> copy(kIRacingCopySize);
  std::int32_t last = 0;
  GameData d = markedData();
  ASSERT_EQ(decodeIRacing(map.view(), copy, last, d), IRacingRead::kNewBuffer);
  EXPECT_EQ(last, 2005);
  for (int s : {lateral_accel_g, longitu_accel_g, vertica_accel_g, yaw_speed, roll_speed,
                pitch_speed, yaw_position, roll_position, pitch_position, speed})
    EXPECT_EQ(d.values[s], 0.0) << channelNames[s - 1] << ": found and 0";
}

// A recorded session (390 records at 60 Hz: a car dropped into the pits,
// settling, rolled forward and stopped again) on a slight slope (pitch
// -0.43, roll -0.81 degrees). Standing, the removing split must leave no
// acceleration: the simulator's LatAccel carries g cos(pitch) sin(roll)
// (about -0.14 m/s^2), which the lateral channel once doubled to -0.28.
// Moving, each rate has the sign of its angle's change.
TEST(IRacingDecoder, RecordedSessionStandingFeelsNoAccelerationAndRatesFollowTheirAngles) {
  testing::IbtFile file("iracing_ibt/valid_test_file.ibt");
  ASSERT_TRUE(file.valid());
  ASSERT_EQ(file.recordCount(), 390);
  std::vector<std::uint8_t> copy(kIRacingCopySize);
  std::int32_t last = 0;
  std::vector<GameData> records;
  for (std::int32_t r = 0; r < file.recordCount(); ++r) {
    GameData d;
    ASSERT_EQ(decodeIRacing(file.record(r), copy, last, d), IRacingRead::kNewBuffer) << r;
    removeGravity(d);
    records.push_back(d);
  }
  double sum[3] = {};
  int standing = 0;
  for (std::size_t r = 20; r < records.size(); ++r) {  // the first 20: dropping in
    const double* v = records[r].values;
    if (v[speed] > 0.02 || std::fabs(v[yaw_speed]) > 0.005 || std::fabs(v[roll_speed]) > 0.005 ||
        std::fabs(v[pitch_speed]) > 0.005)
      continue;
    ++standing;
    sum[0] += v[lateral_accel];
    sum[1] += v[longitu_accel];
    sum[2] += v[vertica_accel];
  }
  ASSERT_GT(standing, 250);
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(sum[k] / standing, 0.0, 0.03) << "axis " << k;
  EXPECT_NEAR(records[300].values[lateral_gravi], -0.139, 0.005);

  // Rates in rad/s against central differences of the angles in degrees.
  const int angle[3] = {yaw_position, roll_position, pitch_position};
  const int rate[3] = {yaw_speed, roll_speed, pitch_speed};
  for (int k = 0; k < 3; ++k) {
    int agree = 0, against = 0;
    for (std::size_t r = 1; r + 1 < records.size(); ++r) {
      const double change =
          (records[r + 1].values[angle[k]] - records[r - 1].values[angle[k]]) * 30;
      const double w = records[r].values[rate[k]] * 180 / kPiLong;
      if (std::fabs(change) < 0.5 || std::fabs(w) < 0.5) continue;
      (change * w > 0 ? agree : against)++;
    }
    EXPECT_GT(agree, 5) << channelNames[rate[k] - 1];
    EXPECT_EQ(against, 0) << channelNames[rate[k] - 1];
  }
}

}  // namespace
}  // namespace vr::sources
