// The UDP racing decoders against recorded packets where they exist (F1
// packets with the values their publisher's parser found, DiRT Rally 2
// packets with their logged values, a classic Live for Speed packet) and
// against datagrams built from the games' layouts for the rest (WRC,
// BeamNG, Live for Speed with header). Every case starts from a record whose
// slots hold a marker, so a channel a decoder must leave alone is seen to
// stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/beamng_decoder.h"
#include "sources/dirt_rally2_decoder.h"
#include "sources/f1_decoder.h"
#include "sources/gravity.h"
#include "sources/lfs_decoder.h"
#include "sources/wrc_decoder.h"
#include "sources/testing/decoder_checks.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

using testing::Expect;
using testing::kMarker;
using testing::markedData;
// The expected values multiply a float by this double, so a field such as 0.1f keeps its 32-bit
// rounding and is widened before it is scaled.
constexpr double kRadToDeg = 180.0 / 3.14159265358979;

// The span only borrows the vector's bytes. A temporary, as in span(wrcDatagram(30)), lives until
// the end of the full expression, so it may be passed straight into a decoder call but not kept in
// a variable.
std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }

std::string testdata(const std::string& name) { return std::string(VR_TESTDATA_DIR) + "/" + name; }

Bytes readFile(const std::string& name) {
  // Binary mode keeps the bytes as recorded; text mode would translate line endings on Windows and
  // shift the offsets behind them.
  std::ifstream in(testdata(name), std::ios::binary);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so needs a void
  // function. A file that can't be opened therefore gives empty Bytes, and the caller has to check
  // the size before it slices them.
  EXPECT_TRUE(in.good()) << name;
  // istreambuf_iterator hands over raw characters; istream_iterator would skip bytes that look
  // like white space.
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every number that follows "key": in the JSON text, in document order.
std::vector<double> jsonNumbers(const std::string& json, const std::string& key) {
  std::vector<double> out;
  // The closing quote and the colon belong to the tag, so a key doesn't match a longer key it
  // begins. A space between the quote and the colon would hide the key.
  const std::string tag = "\"" + key + "\":";
  // strtod skips leading white space and stops at the first character that can't continue the
  // number, so the comma or brace behind a value does no harm. A key followed by something other
  // than a number gives 0.
  for (std::size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at + 1))
    out.push_back(std::strtod(json.c_str() + at + tag.size(), nullptr));
  return out;
}

std::string readText(const std::string& name) {
  const Bytes b = readFile(name);
  return std::string(b.begin(), b.end());
}

// memcpy is used because the offsets need not be aligned, as with WRC's fields from byte 61. The
// value goes in with the host's byte order, which matches the datagrams on a little-endian
// machine. Nothing checks the range: at + 4 must not pass the end of b.
void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
void putU16(Bytes& b, std::size_t at, std::uint16_t u) { std::memcpy(b.data() + at, &u, 2); }

// `expected` gives channels with their values; `alsoWritten` names channels that a case writes but
// whose values it checks elsewhere or not at all. The default tolerance suits values widened from
// floats; WRC passes a wider one.
void checkChannels(const GameData& d, const std::vector<Expect>& expected,
                   const std::vector<int>& alsoWritten = {}, double tolerance = 1e-6) {
  testing::checkChannelsWithin(d, expected, alsoWritten, tolerance);
}

// The channels the adding gravity split writes. Cases in which the split has run list them as also
// written and leave their values to checkGravity; cases without the split omit them, so a stray
// split would show.
const std::vector<int> kAddedGravity = {lateral_gravi,   longitu_gravi,   vertica_gravi,
                                        lateral_accel_g, longitu_accel_g, vertica_accel_g};

// ---- DiRT Rally 2 ----

TEST(DirtRally2Decoder, NinetySixByteDatagramSetsEveryNamedChannel) {
  Bytes b(kDirtRally2Length, 0);
  // Eight floats to a row: the accelerations are floats 6 to 8, pitch and roll with their rates
  // and accelerations 12 to 17, yaw 21 to 23. Float 21 thus starts at byte 84.
  const float f[24] = {0,     0,      0, 0, 0,    0,    0.5f, -1.25f,
                       0.75f, 0,      0, 0, 0.1f, 0.2f, 0.3f, -0.15f,
                       0.25f, -0.35f, 0, 0, 0,    0.0f, 1.5f, -2.5f};
  std::memcpy(b.data(), f, sizeof f);
  GameData d = markedData();
  // A clock that is not zero makes the step visible: the datagram takes gameTime from 1.5 to 0, so
  // the step is (0 - 1.5) * 1000 = -1500.
  d.gameTime = 1.5;
  EXPECT_TRUE(decodeDirtRally2(span(b), d));
  checkChannels(d,
                {{lateral_accel, -kGravity * 0.5f},
                 {longitu_accel, kGravity * -1.25f},
                 {vertica_accel, kGravity * 0.75f},
                 {lateral_speed, 0},
                 {longitu_speed, 0},
                 {vertica_speed, 0},
                 {pitch_position, 0.1f * kRadToDeg},
                 {pitch_speed, 0.2f * kRadToDeg},
                 {pitch_accel, 0.3f * kRadToDeg},
                 {roll_position, -0.15f * kRadToDeg},
                 {roll_speed, 0.25f * kRadToDeg},
                 {roll_accel, -0.35f * kRadToDeg},
                 {yaw_position, -90.0},  // yaw 0 rad
                 {yaw_speed, 1.5f * kRadToDeg},
                 {yaw_accel, -2.5f * kRadToDeg}},
                kAddedGravity);
  testing::checkGravity(d);
  EXPECT_DOUBLE_EQ(d.gameTimeStep, -1500.0);
  EXPECT_EQ(d.gameTime, 0.0);
}

// The logger's packets are the 264-byte kind, which the reader hands to the
// standard-output decoder: this one writes no channel for them (only the
// gravity split runs on what was there). Their
// first 96 bytes, sent as a datagram of their own, are decoded at the
// offsets of the 96-byte layout, checked against the logged values the
// packet was built from.
TEST(DirtRally2Decoder, LoggedPacketsOnlyTheNinetySixByteKindIsDecoded) {
  const Bytes all = readFile("dr2_logger/dr2_reconstructed_20pkts_264B.bin");
  const std::string json = readText("dr2_logger/dr2_reconstructed_20pkts.json");
  // Must stop the test on failure, since the loop cuts 264-byte slices up to byte 20 * 264 = 5280
  // without a further check.
  ASSERT_EQ(all.size(), 20u * 264u);
  // Floats 6..8, 12..17 and 21..23 of the logger's layout.
  const auto field = [&](const char* key) { return jsonNumbers(json, key); };
  // The keys serve as labels for float positions and don't describe what the decoder makes of
  // them: pos_z is float 6, taken as lateral acceleration, and susp_vel_rl is float 21, taken as
  // yaw.
  const auto posZ = field("pos_z"), speedMs = field("speed_ms"), velX = field("vel_x");
  const auto rollY = field("roll_y"), rollZ = field("roll_z"), pitchX = field("pitch_x");
  const auto pitchY = field("pitch_y"), pitchZ = field("pitch_z"), suspRl = field("susp_rl");
  const auto velRl = field("susp_vel_rl"), velRr = field("susp_vel_rr"),
             velFl = field("susp_vel_fl");
  ASSERT_EQ(posZ.size(), 20u);
  ASSERT_EQ(velFl.size(), 20u);
  for (std::size_t k = 0; k < 20; ++k) {
    SCOPED_TRACE(k);
    const Bytes packet(all.begin() + 264 * k, all.begin() + 264 * (k + 1));
    GameData d = markedData();
    EXPECT_FALSE(decodeDirtRally2(span(packet), d));
    checkChannels(d, {}, kAddedGravity);

    const Bytes first(packet.begin(), packet.begin() + 96);
    // Start again from markers, because the call above has already run the gravity split on this
    // record.
    d = markedData();
    EXPECT_TRUE(decodeDirtRally2(span(first), d));
    checkChannels(d,
                  {{lateral_accel, -kGravity * posZ[k]},
                   {longitu_accel, kGravity * speedMs[k]},
                   {vertica_accel, kGravity * velX[k]},
                   {lateral_speed, 0},
                   {longitu_speed, 0},
                   {vertica_speed, 0},
                   {pitch_position, rollY[k] * kRadToDeg},
                   {pitch_speed, rollZ[k] * kRadToDeg},
                   {pitch_accel, pitchX[k] * kRadToDeg},
                   {roll_position, pitchY[k] * kRadToDeg},
                   {roll_speed, pitchZ[k] * kRadToDeg},
                   {roll_accel, suspRl[k] * kRadToDeg},
                   {yaw_position, velRl[k] * kRadToDeg - 90},
                   {yaw_speed, velRr[k] * kRadToDeg},
                   {yaw_accel, velFl[k] * kRadToDeg}},
                  kAddedGravity);
    testing::checkGravity(d);
  }
}

// ---- F1 ----

TEST(F1Decoder, RecordedMotionPacketsGiveThePlayersCarAsParsedByItsPublisher) {
  for (const char* name : {"2023-motion-1", "2024-motion-1"}) {
    SCOPED_TRACE(name);
    const Bytes b = readFile(std::string("f1_z0mt3c/") + name + ".bin");
    const std::string json = readText(std::string("f1_z0mt3c/") + name + ".parsed.json");
    // 29 header bytes and 22 records of 60 bytes make 1349.
    ASSERT_EQ(b.size(), kF1MotionLength);
    const int player = static_cast<int>(jsonNumbers(json, "m_playerCarIndex").at(0));
    ASSERT_EQ(player, 19);
    // jsonNumbers keeps document order, so the entry at index `player` belongs to that car as long
    // as the key occurs once per car. at() throws when there are too few entries instead of
    // reading past them.
    const auto car = [&](const char* key) { return jsonNumbers(json, key).at(player); };
    GameData d = markedData();
    ASSERT_TRUE(applyF1(span(b), d));
    // applyF1 leaves the split to its caller; without this call the gravity channels would still
    // hold their markers and checkGravity would have nothing to verify.
    addGravity(d);
    checkChannels(d,
                  {{lateral_accel, -kGravity * car("m_gForceLateral")},
                   {longitu_accel, kGravity * car("m_gForceLongitudinal")},
                   {vertica_accel, -kGravity * car("m_gForceVertical")},
                   {yaw_position, car("m_yaw") * kRadToDeg},
                   {pitch_position, -car("m_pitch") * kRadToDeg},  // + nose down in the game
                   {roll_position, car("m_roll") * kRadToDeg},
                   // the length of the world velocity
                   {speed, std::sqrt(car("m_worldVelocityX") * car("m_worldVelocityX") +
                                     car("m_worldVelocityY") * car("m_worldVelocityY") +
                                     car("m_worldVelocityZ") * car("m_worldVelocityZ"))}},
                  kAddedGravity);
    // Guards against a hollow pass, as a record of zeros could agree with its parsed values too.
    EXPECT_GT(d.values[speed], 10) << "the player's car is driving";
    testing::checkGravity(d);
  }
}

// The game's g-forces carry no gravity: in both recordings every car
// standing on the grid reports (nearly) 0 g on all three axes, so the
// player's car at rest must read about 0 without gravity and 1 g with it.
TEST(F1Decoder, CarsStandingOnTheGridFeelOnlyGravity) {
  for (const char* name : {"2023-00.bin", "2024-00.bin"}) {
    SCOPED_TRACE(name);
    const Bytes b = readFile(std::string("f1_maciejpedzich/") + name);
    ASSERT_EQ(b.size(), kF1MotionLength);
    // The byte at 27 is the player's index. Car 19's record starts at 29 + 60 * 19 = 1169.
    ASSERT_EQ(b[27], 19);
    GameData d;
    ASSERT_TRUE(applyF1(span(b), d));
    addGravity(d);
    // 0.5 m/s² is about 0.05 g, enough for sensor noise at rest but far below the 9.8 that gravity
    // would add. Channel numbers are one ahead of their place in channelNames.
    for (int s : {lateral_accel, longitu_accel, vertica_accel})
      EXPECT_NEAR(d.values[s], 0.0, 0.5) << channelNames[s - 1];
    EXPECT_NEAR(d.values[vertica_accel_g], kGravity, 0.5);
  }
}

// The game's X, Y and Z rates go to roll, pitch and yaw in that order, each negated. No split runs
// here, so the gravity channels must keep their markers along with the rest.
TEST(F1Decoder, RecordedExtendedMotionPacketsGiveTheNegatedAngularVelocity) {
  for (const char* name : {"2023-motionEx-1", "2023-motionEx-2", "2024-motionEx-1"}) {
    SCOPED_TRACE(name);
    const Bytes b = readFile(std::string("f1_z0mt3c/") + name + ".bin");
    const std::string json = readText(std::string("f1_z0mt3c/") + name + ".parsed.json");
    const auto value = [&](const char* key) { return jsonNumbers(json, key).at(0); };
    GameData d = markedData();
    ASSERT_TRUE(applyF1(span(b), d));
    checkChannels(d, {{roll_speed, -value("m_angularVelocityX") * kRadToDeg},
                      {pitch_speed, -value("m_angularVelocityY") * kRadToDeg},
                      {yaw_speed, -value("m_angularVelocityZ") * kRadToDeg}});
  }
  // These packets are checked without parsed values, so the case asks only that the three rates
  // are written, nothing else is, and the yaw rate is a finite number.
  for (const char* name : {"2023-13.bin", "2024-13.bin"}) {
    SCOPED_TRACE(name);
    const Bytes b = readFile(std::string("f1_maciejpedzich/") + name);
    GameData d = markedData();
    EXPECT_TRUE(applyF1(span(b), d));
    checkChannels(d, {}, {roll_speed, pitch_speed, yaw_speed});
    EXPECT_TRUE(std::isfinite(d.values[yaw_speed]));
  }
}

// A motion packet whose 22 car records each carry their index in the yaw
// field, so the record taken is seen in yaw_position.
Bytes f1MotionPacket(std::uint16_t format, std::uint8_t player) {
  Bytes b(kF1MotionLength, 0);
  putU16(b, 0, format);
  b[27] = player;
  for (std::size_t car = 0; car < kF1Cars; ++car) {
    // Car 3 starts at 29 + 60 * 3 = 209, so its yaw lies at byte 257 and holds 0.03 rad.
    const std::size_t at = kF1HeaderLength + kF1CarRecord * car;
    putF32(b, at + 48, static_cast<float>(car) / 100.0f);
    putF32(b, at + 12, 3.0f);  // world velocity (3, 0, 4): speed 5
    putF32(b, at + 20, 4.0f);
  }
  return b;
}

TEST(F1Decoder, PlayerIndexSelectsTheRecordAndAnythingElseChangesNothing) {
  struct Case {
    const char* what;
    Bytes packet;
    bool applied;
    double yawCar;  // the car whose record is expected
  };
  // 217 bytes is a length the decoder accepts for extended motion, so only the format 2022 can be
  // the reason to refuse this packet. The next one is the reverse: a good format with one byte
  // missing.
  Bytes ex22(kF1MotionExLength23, 0);
  putU16(ex22, 0, 2022);
  Bytes odd(kF1MotionLength - 1, 0);
  putU16(odd, 0, 2023);
  const Case cases[] = {
      {"player 3: record at 29 + 180", f1MotionPacket(2023, 3), true, 3},
      {"player 21, the last record", f1MotionPacket(2024, 21), true, 21},
      {"index 255: car 0", f1MotionPacket(2024, 255), true, 0},
      {"index 22 names no car", f1MotionPacket(2023, 22), false, 0},
      {"index 200 would read past the packet", f1MotionPacket(2024, 200), false, 0},
      {"format 2022", f1MotionPacket(2022, 0), false, 0},
      {"extended motion of format 2022", ex22, false, 0},
      {"1348 bytes", odd, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d = markedData();
    EXPECT_EQ(applyF1(span(c.packet), d), c.applied);
    // Even an applied packet must leave the gravity channels at their markers, as addGravity isn't
    // called here.
    if (c.applied) {
      checkChannels(d, {{lateral_accel, 0},
                        {longitu_accel, 0},
                        {vertica_accel, 0},
                        {yaw_position, static_cast<float>(c.yawCar / 100.0) * kRadToDeg},
                        {pitch_position, 0},
                        {roll_position, 0},
                        {speed, 5}});
    } else {
      checkChannels(d, {});
    }
  }
}

// ---- WRC ----

// A WRC datagram whose direction vectors describe yaw `yawDeg` (as the
// reader reports it) with pitch and roll 0; B and C are given unnormalised.
Bytes wrcDatagram(double yawDeg, std::size_t length = kWrcMinLength) {
  Bytes b(length, 0);
  const double psi = -yawDeg / kRadToDeg;  // yaw_position is the negated angle
  // The two triples differ in order: velocity is lateral, longitudinal, vertical, while
  // acceleration is longitudinal, lateral, vertical. They fill bytes 61 to 84.
  const float vel[6] = {1.5f, 20.0f, -0.5f, 3.0f, -2.0f, 0.25f};
  for (int i = 0; i < 6; ++i) putF32(b, 61 + 4 * i, vel[i]);
  // The vectors have lengths 2, 3 and 5, so a decoder that took them for unit vectors would get
  // wrong angles. At yaw 0 they are (0, 2, 0), (3, 0, 0) and (0, 5, 0).
  const float vectors[9] = {static_cast<float>(2 * std::sin(psi)),
                            static_cast<float>(2 * std::cos(psi)),
                            0,
                            static_cast<float>(3 * std::cos(psi)),
                            static_cast<float>(-3 * std::sin(psi)),
                            0,
                            0,
                            5,
                            0};
  // The last float starts at 85 + 32 = 117 and ends at 121, so `length` must not be below
  // kWrcMinLength.
  for (int i = 0; i < 9; ++i) putF32(b, 85 + 4 * i, vectors[i]);
  return b;
}

TEST(WrcDecoder, SpeedsAccelerationsAndAnglesFromTheDirectionVectors) {
  GameData d = markedData(), previous;
  // 20 ms, so that the yaw rate against the zeroed previous record is 30 / 0.02 = 1500 degrees per
  // second.
  d.timeFrame = 20;
  ASSERT_TRUE(decodeWrc(span(wrcDatagram(30)), d, previous));
  checkChannels(d,
                {{lateral_speed, 1.5},
                 {longitu_speed, 20},
                 {vertica_speed, -0.5},
                 {speed, std::sqrt(1.5 * 1.5 + 20 * 20 + 0.5 * 0.5)},
                 {longitu_accel, 3},
                 {lateral_accel, -2},
                 {vertica_accel, 0.25},
                 {yaw_position, 30},
                 {roll_position, 0},
                 {pitch_position, 0},
                 // against the all-zero record at start
                 {yaw_speed, 30 / 0.02},
                 {roll_speed, 0},
                 {pitch_speed, 0}},
                kAddedGravity, 1e-3);  // angles worked in floats
  testing::checkGravity(d);
  // `previous` started without markers, so the one found in lateral_gravi below can only have come
  // with the copy of the whole record.
  EXPECT_EQ(previous.values[yaw_position], d.values[yaw_position]);
  EXPECT_EQ(previous.values[lateral_gravi], kMarker) << "the copy is taken before the split";
}

TEST(WrcDecoder, RatesWrapAcrossHalfTurnAndLongGapsCountAsTwentyMilliseconds) {
  struct Case {
    double from, to, timeFrameMs, yawRate;
  };
  const Case cases[] = {
      {179, -179, 20, 100},                      // -358 + 360 = 2 degrees in 0.02 s
      {-179, 179, 20, -100},  {10, 11, 50, 50},  // 50 ms: divided by 0.02, not 0.05
      {10, 11, 30, 1 / 0.03},                    // 30 ms is not longer than 30 ms
      {10, 11, 10, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " -> " << c.to << " in " << c.timeFrameMs);
    GameData d, previous;
    d.timeFrame = 20;
    // The first datagram only puts the starting angle into `previous`; the rate it yields is not
    // looked at. The second call then measures from that angle with the case's own time frame.
    ASSERT_TRUE(decodeWrc(span(wrcDatagram(c.from)), d, previous));
    d.timeFrame = c.timeFrameMs;
    ASSERT_TRUE(decodeWrc(span(wrcDatagram(c.to)), d, previous));
    // The tolerance is a thousandth of the rate, since a small float error in an angle grows when
    // divided by 0.02.
    EXPECT_NEAR(d.values[yaw_speed], c.yawRate, 1e-3 * std::fabs(c.yawRate));
  }
}

TEST(WrcDecoder, TooShortForItsFieldsChangesNothing) {
  // 64 bytes cut into the first velocity float, which spans 61 to 64, and 120 bytes lack the last
  // byte of the final vector.
  for (std::size_t n : {std::size_t{2}, std::size_t{64}, kWrcMinLength - 1}) {
    // Built at full length and cut afterwards, because wrcDatagram writes up to byte 121 whatever
    // length it is given.
    Bytes b = wrcDatagram(30, kWrcMinLength);
    b.resize(n);
    GameData d = markedData(), previous;
    EXPECT_FALSE(decodeWrc(span(b), d, previous)) << n;
    checkChannels(d, {});
  }
}

// ---- BeamNG ----

Bytes beamNgDatagram() {
  Bytes b(kBeamNgLength, 0);
  std::memcpy(b.data(), "BNG1", 4);
  // Field i starts at byte 4 * i and holds 0.01 * i, so a value read from the wrong place shows
  // which field it came from. Field 21 at byte 84 fills the datagram to 88.
  for (int i = 1; i < 22; ++i) putF32(b, 4 * i, 0.01f * static_cast<float>(i));
  return b;
}

TEST(BeamNgDecoder, FieldsGoNegatedWhereTheAxesTurn) {
  GameData d = markedData();
  ASSERT_TRUE(applyBeamNg(span(beamNgDatagram()), d));
  // Repeats the builder's float arithmetic before widening, so the expected value has the same
  // rounding as the bytes.
  const auto f = [](int i) { return static_cast<double>(0.01f * static_cast<float>(i)); };
  checkChannels(d, {{lateral_speed, -f(4)},
                    {longitu_speed, -f(5)},
                    {vertica_speed, -f(6)},
                    {speed, std::sqrt(f(4) * f(4) + f(5) * f(5) + f(6) * f(6))},
                    {lateral_accel, -f(7)},
                    {longitu_accel, -f(8)},
                    {vertica_accel, -f(9)},
                    {roll_position, f(13) * kRadToDeg},
                    {pitch_position, f(14) * kRadToDeg},
                    {yaw_position, -f(15) * kRadToDeg},
                    {roll_speed, f(16) * kRadToDeg},
                    {pitch_speed, f(17) * kRadToDeg},
                    {yaw_speed, -f(18) * kRadToDeg},
                    {roll_accel, f(19) * kRadToDeg},
                    {pitch_accel, f(20) * kRadToDeg},
                    {yaw_accel, -f(21) * kRadToDeg}});
}

TEST(BeamNgDecoder, WithoutTheTagOrTheFullFieldsNothingChanges) {
  // Each datagram fails for its own reason: a wrong last tag character at full length, a right tag
  // with only 40 bytes, and three bytes that end before the tag does.
  Bytes untagged = beamNgDatagram();
  untagged[3] = '2';
  Bytes shortTagged = beamNgDatagram();
  shortTagged.resize(40);
  const Bytes tagOnly = {'B', 'N', 'G'};
  for (const Bytes* b : std::vector<const Bytes*>{&untagged, &shortTagged, &tagOnly}) {
    GameData d = markedData();
    EXPECT_FALSE(applyBeamNg(span(*b), d));
    checkChannels(d, {});
  }
}

// ---- Live for Speed ----

TEST(LfsDecoder, HeaderedOutSimSetsRatesAnglesAndAccelerations) {
  // Twelve bytes more than the decoder needs, to show that a longer datagram is accepted and its
  // tail ignored.
  Bytes b(kLfsLength + 12, 0);
  std::memcpy(b.data(), "LFST", 4);
  // Fields 3 to 14 cover bytes 12 to 59, from the angular velocity to the world velocity. Bytes 4
  // to 11 stay zero, as no channel checked here comes from them.
  for (int i = 3; i < 15; ++i) putF32(b, 4 * i, 0.1f * static_cast<float>(i));
  GameData d = markedData();
  ASSERT_TRUE(applyLfs(span(b), d));
  const auto f = [](int i) { return static_cast<double>(0.1f * static_cast<float>(i)); };
  // about x (right): pitch; about y (forward): roll
  checkChannels(d, {{pitch_speed, f(3) * kRadToDeg},
                    {roll_speed, f(4) * kRadToDeg},
                    {yaw_speed, f(5) * kRadToDeg},
                    {yaw_position, f(6) * kRadToDeg},
                    {pitch_position, f(7) * kRadToDeg},
                    {roll_position, f(8) * kRadToDeg},
                    {lateral_accel, f(9)},
                    {longitu_accel, f(10)},
                    {vertica_accel, f(11)},
                    // the length of the world velocity at 48
                    {speed, std::sqrt(f(12) * f(12) + f(13) * f(13) + f(14) * f(14))}});
}

TEST(LfsDecoder, ClassicPacketAndUntaggedDatagramsAreIgnored) {
  const Bytes classic = readFile("lfs_insim_rs/insim_rs_outsimpack_raw64.bin");
  ASSERT_EQ(classic.size(), 64u);
  // Full length with a tag wrong in its last character alone, so the refusal can't come from the
  // size; the classic packet, at 64 bytes, is already too short.
  Bytes untagged(kLfsLength, 0);
  std::memcpy(untagged.data(), "LFSX", 4);
  for (const Bytes* b : std::vector<const Bytes*>{&classic, &untagged}) {
    GameData d = markedData();
    EXPECT_FALSE(applyLfs(span(*b), d));
    checkChannels(d, {});
  }
}

}  // namespace
}  // namespace vr::sources
