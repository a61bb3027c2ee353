// The four flight decoders against fixtures of our own: X-Plane datagrams
// rebuilt from the data sets of real X-Plane 11 captures (values as the
// captures carry them, to four decimals), DCS and Condor text datagrams,
// and SimConnect dispatch records. Each case starts from a record whose
// every slot holds a marker, so a channel the decoder must leave alone is
// seen to stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/game_data.h"
#include "sources/condor_decoder.h"
#include "sources/dcs_decoder.h"
#include "sources/gravity.h"
#include "sources/simconnect_records.h"
#include "sources/testing/decoder_checks.h"
#include "sources/xplane_decoder.h"
#include "tests/simconnect_double/sim_channel.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

using testing::checkGravity;
using testing::Expect;
using testing::kMarker;
using testing::markedDataWithTimeFrame;
constexpr double kRadToDeg = 180.0 / 3.14159265358979;

// The spans returned here own nothing, so the container must outlive the call. A temporary passed
// straight into a decoder call is fine, as it lives until the end of that full expression.
std::span<const std::uint8_t> span(const Bytes& b) { return {b.data(), b.size()}; }
std::span<const std::uint8_t> span(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Decoded doubles from text and floats: 1e-4 relative.
void checkChannels(const GameData& d, const std::vector<Expect>& expected,
                   const std::vector<int>& alsoWritten = {}) {
  // The tolerance has to cover two roundings: the captures' values pass through 32-bit floats, and
  // the text fixtures give radians to only a few digits. Slots in alsoWritten may change without a
  // value being named for them.
  testing::checkChannelsWithin(d, expected, alsoWritten, 1e-4);
}

const std::vector<int> kGravityGroup = {lateral_gravi, longitu_gravi, vertica_gravi};

// ---------------------------------------------------------------- X-Plane

struct XSet {
  // The index and the eight values are copied separately into the 36 bytes of a record: 4 for the
  // index, then 32 for the floats.
  std::int32_t index;
  float v[8];
};

// Builds the five-byte DATA* header followed by 36 bytes per set, in the order given. Fourteen
// sets make 5 + 14 * 36 = 509 bytes, and four make 149, the lengths the captures have. Numbers are
// copied in the host's byte order, so the fixtures assume a little-endian machine like the format
// itself.
Bytes xplaneDatagram(const std::vector<XSet>& sets) {
  Bytes b = {'D', 'A', 'T', 'A', '*'};
  for (const XSet& s : sets) {
    // The old size is the offset of the new record. It is taken before the resize, and the element
    // addresses after it, because growing the vector may move its storage.
    const std::size_t at = b.size();
    b.resize(at + 36);
    std::memcpy(&b[at], &s.index, 4);
    std::memcpy(&b[at + 4], s.v, 32);
  }
  return b;
}

// It stands in the fixtures just where the captures have it, so a decoder that picked the wrong
// slot of a set would give -999 in a channel and fail the comparison.
constexpr float N = -999.0f;  // X-Plane's "no value"

// The 14 data sets of a parked-aircraft X-Plane 11 capture (509 bytes).
const std::vector<XSet> kParkedMultiSets = {
    {3, {-21.0f, 0.0002f, 0.0002f, 0.0002f, N, -24.1664f, 0.0002f, 0.0002f}},
    {8, {0, 0, 0, N, N, N, N, N}},
    {10, {0, -0.0f, 0, N, N, N, N, N}},
    {11, {0, 0.008f, 0.005f, N, 0, N, N, N}},
    {14, {1, 1, -0.0f, 0, 1, N, N, N}},
    {15, {2.7511f, 0.1098f, -0.3889f, N, N, N, N, N}},
    {16, {-0.0f, 0, -0.0001f, N, N, N, N, N}},
    {17, {1.1113f, 0.0399f, 30.5559f, 32.7216f, N, N, N, N}},
    {20, {43.2919f, -8.3856f, 3.4912f, 0.2625f, 1, 3.4912f, 43.5f, -8.0f}},
    {21, {-31244.2656f, -117.2808f, 23095.9746f, 0.0001f, -0.0f, 0.0001f, 0.4685f, 0.0001f}},
    {26, {0, 0, 0, 0, 0, 0, 0, 0}},
    {37, {661.8784f, 200, 200, 200, 200, 200, 200, 200}},
    {45, {4.2845f, 0, 0, 0, 0, 0, 0, 0}},
    {132, {0.0002f, 0.0003f, N, 0, N, N, N, N}},
};

// A frame capture with sets 0, 3, 11 and 37 (149 bytes).
const std::vector<XSet> kFrameSets = {
    {0, {17.2037f, 19.9f, N, 0.0581f, 0.0459f, 0.0597f, 1, 1}},
    {3, {0, 0, 0, 0, N, 0, 0, 0}},
    {11, {-0.0f, 0, 0, N, 0, N, N, N}},
    {37, {1053.9275f, 1053.9275f, 0, 0, 0, 0, 0, 0}},
};

// The six channels that the gravity step fills from the _g accelerations and the angles. X-Plane
// and DCS cases pass them as alsoWritten, since they may lose their marker even when the datagram
// itself carried no acceleration.
const std::vector<int> kRemovedGravity = {lateral_gravi, longitu_gravi, vertica_gravi,
                                          lateral_accel, longitu_accel, vertica_accel};

// Decodes whole captures in which most sets have no channel here. In the parked one, set 17 gives
// pitch, roll and the negated third value as yaw (30.5559 becomes -30.5559), while its fourth
// value, 32.7216, is not used. Speed is the last value of set 3, not the -21 at its start.
TEST(XPlaneDecoder, CapturedDataSets) {
  struct Case {
    const char* name;
    std::vector<XSet> sets;
    std::size_t length;
    std::vector<Expect> expected;
  };
  const std::vector<Case> cases = {
      {"parked, 14 sets",
       kParkedMultiSets,
       509,
       {{pitch_position, 1.1113},
        {roll_position, 0.0399},
        {yaw_position, -30.5559},
        {speed, 0.0002}}},
      {"frame, sets 0 3 11 37", kFrameSets, 149, {{speed, 0.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes b = xplaneDatagram(c.sets);
    // Guards the fixture rather than the decoder: a set dropped or added by mistake in the tables
    // above would show here first.
    ASSERT_EQ(b.size(), c.length);
    GameData d = markedDataWithTimeFrame();
    // Neither 0 nor 1, the two values set 66 is expected to give, so any write to ground would be
    // seen.
    std::int32_t ground = 5;
    ASSERT_TRUE(decodeXPlane(span(b), d, ground));
    checkChannels(d, c.expected, kRemovedGravity);
    EXPECT_EQ(ground, 5) << "no set 66: groundState untouched";
    // Only the parked case carries angles. In the frame case the angle slots still hold the
    // marker, so a gravity split computed from them has no meaningful value to compare with.
    if (c.expected.size() > 1) {
      checkGravity(d);
      EXPECT_NEAR(d.values[vertica_gravi],
                  kGravity * std::cos(1.1113 * kDegToRad) * std::cos(0.0399 * kDegToRad), 1e-9);
    }
  }
}

// One small datagram per rule. Set 135 divides the vertical value by ten (98 gives 9.8) and
// negates the third and sixth values. Set 66 uses its first value for both front wheels, its
// second for the rear right and its third for the rear left. Ground is 1 in the case with all
// three non-zero and 0 in the case where one is zero.
TEST(XPlaneDecoder, SetsAndTheirConversions) {
  struct Case {
    const char* name;
    std::vector<XSet> sets;
    std::vector<Expect> expected;
    int ground;  // expected groundState, starting from -1
  };
  // Index 17 + 0x100 is 273, whose low byte is 17 again, so it must decode as set 17. Sets 17 and
  // 127 write the same three angles; with both in one datagram the record that comes later in the
  // bytes stays.
  const std::vector<Case> cases = {
      {"set 135 scaling",
       {{135, {1.5f, 98.0f, 2.5f, 0.25f, 0.5f, 0.75f, 9, 9}}},
       {{lateral_accel_g, 1.5},
        {longitu_accel_g, -2.5},
        {vertica_accel_g, 9.8},
        {roll_speed, 0.25},
        {pitch_speed, 0.5},
        {yaw_speed, -0.75}},
       -1},
      {"set 66 all down",
       {{66, {1, 1, 1, 0, 0, 0, 0, 0}}},
       {{fr_lft_susp_pos, 1}, {fr_rgt_susp_pos, 1}, {re_rgt_susp_pos, 1}, {re_lft_susp_pos, 1}},
       1},
      {"set 66 rear right zero",
       {{66, {1, 0, 2, 0, 0, 0, 0, 0}}},
       {{fr_lft_susp_pos, 1}, {fr_rgt_susp_pos, 1}, {re_rgt_susp_pos, 0}, {re_lft_susp_pos, 2}},
       0},
      {"set 127 angles",
       {{127, {-3, 4, 350, 0, 0, 0, 0, 0}}},
       {{pitch_position, -3}, {roll_position, 4}, {yaw_position, -350}},
       -1},
      {"index low byte only",
       {{17 + 0x100, {2, 1, 90, 0, 0, 0, 0, 0}}},
       {{pitch_position, 2}, {roll_position, 1}, {yaw_position, -90}},
       -1},
      {"later record wins",
       {{17, {1, 1, 1, 0, 0, 0, 0, 0}}, {127, {5, 6, 7, 0, 0, 0, 0, 0}}},
       {{pitch_position, 5}, {roll_position, 6}, {yaw_position, -7}},
       -1},
      {"set 3 speed is value 7", {{3, {1, 2, 3, 4, 5, 6, 7, 42.5f}}}, {{speed, 42.5}}, -1},
      {"only ignored sets",
       {{4, {1, 1, 1, 1, 1, 1, 1, 1}}, {200, {1, 1, 1, 1, 1, 1, 1, 1}}},
       {},
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes b = xplaneDatagram(c.sets);
    b.push_back(0);  // a lone record makes 41 bytes, which count as nothing
    GameData d = markedDataWithTimeFrame();
    // Set 66 gives 0 or 1, so -1 at the end proves that a datagram without that set left ground
    // alone.
    std::int32_t ground = -1;
    // A datagram holding only sets with no channel is still accepted: the return value tells that
    // the length was enough, not that a value was found.
    ASSERT_TRUE(decodeXPlane(span(b), d, ground));
    checkChannels(d, c.expected, kRemovedGravity);
    EXPECT_EQ(ground, c.ground);
  }
}

// Guards the order inside the decoder: all records are read first, then gravity is removed once.
// Splitting while records are still being read would use the marker as pitch here, since set 17
// comes after set 135.
TEST(XPlaneDecoder, RemovingGravityAfterTheAngles) {
  // Angles and accelerations in one datagram, the angles after the
  // accelerations: the split uses this datagram's angles.
  const Bytes b =
      xplaneDatagram({{135, {0, 10.0f, 0, 0, 0, 0, 0, 0}}, {17, {30, 0, 0, 0, 0, 0, 0, 0}}});
  GameData d = markedDataWithTimeFrame();
  std::int32_t ground = 0;
  ASSERT_TRUE(decodeXPlane(span(b), d, ground));
  // With pitch 30 and roll 0 the longitudinal share is g * sin(30), half of g. The vertical value
  // 10 is scaled to 1.0, so removing g * cos(30), about 8.49, leaves about -7.49; the longitudinal
  // 0 becomes minus half of g.
  EXPECT_NEAR(d.values[longitu_gravi], kGravity * 0.5, 1e-9);
  EXPECT_NEAR(d.values[vertica_accel], 1.0 - kGravity * std::cos(30 * kDegToRad), 1e-9);
  EXPECT_NEAR(d.values[longitu_accel], -kGravity * 0.5, 1e-9);
  checkGravity(d);
}

// The two records share an index but differ in pitch, 1 against 9, so the pitch tells how many
// records were read. The boundaries follow from the sizes: 5 + 36 = 41 and 5 + 72 = 77. At 76 the
// second record lacks one byte and must be skipped whole.
TEST(XPlaneDecoder, LengthLimits) {
  const Bytes full =
      xplaneDatagram({{17, {1, 2, 3, 0, 0, 0, 0, 0}}, {17, {9, 9, 9, 0, 0, 0, 0, 0}}});
  struct Case {
    std::size_t length;
    bool accepted;
    double pitch;
  };
  // 41 bytes carry nothing; 42 hold one whole record; a partial second
  // record is never read.
  for (const Case& c : {Case{0, false, kMarker}, Case{40, false, kMarker}, Case{41, false, kMarker},
                        Case{42, true, 1}, Case{76, true, 1}, Case{77, true, 9}}) {
    SCOPED_TRACE(c.length);
    // Copied into a vector of exactly this length instead of taking a shorter span over the full
    // buffer, so a read past the end leaves the allocation, where a memory checker can notice it.
    const Bytes cut(full.begin(), full.begin() + static_cast<long>(c.length));
    GameData d = markedDataWithTimeFrame();
    std::int32_t ground = 0;
    EXPECT_EQ(decodeXPlane(span(cut), d, ground), c.accepted);
    EXPECT_EQ(d.values[pitch_position], c.pitch);
    // A rejected datagram must not reach the gravity step either, or the gravity channels would be
    // filled from stale angles.
    if (!c.accepted) {
      EXPECT_EQ(d.values[vertica_gravi], kMarker);
    }
  }
}

// -------------------------------------------------------------------- DCS

// 25 numbers as the export script writes them.
std::string dcsText(const std::vector<std::string>& fields, const std::string& last = "\n") {
  // Fields are parted by single spaces and `last` follows only the final one, so a test can change
  // the terminator of number 25 without touching the other 24.
  std::string s;
  for (std::size_t i = 0; i < fields.size(); ++i)
    s += fields[i] + (i + 1 < fields.size() ? " " : last);
  return s;
}

// Sixteen literals, eight from the loop and the time make 25. The angles are picked for round
// degrees: 1.570796 rad is 90, 0.174533 is 10 and -0.087266 is -5. Numbers 13 and 15 (11 and 13)
// reach no channel; 14 and 16 are the left suspension positions.
std::vector<std::string> dcsFields() {
  std::vector<std::string> f = {
      "0.100000", "-0.200000", "1.050000",   // accelerations, g
      "1.500000", "62.250000", "-3.125000",  // body speeds
      "0.010000", "-0.020000", "0.030000",   // yaw, roll, pitch rates, rad/s
      "1.570796", "0.174533",  "-0.087266",  // heading, bank, pitch, rad
      "11.00000", "0.250000",  "13.00000",  "0.750000",
  };
  for (int i = 17; i <= 24; ++i) f.push_back(std::to_string(i) + ".0000");
  f.push_back("1234.567890");  // game time
  return f;
}

// Checks every channel of a well-formed text: accelerations go from g to m/s² into the _g
// channels, rates and angles from radians to degrees, and body speeds pass unchanged. The order of
// fields differs between groups: the rates come as yaw, roll, pitch, and the acceleration that
// comes first is the longitudinal one.
TEST(DcsDecoder, FullDatagram) {
  GameData d = markedDataWithTimeFrame();
  // The previous time has to be set before decoding because the step is the difference from it in
  // milliseconds: (1234.56789 - 1234) * 1000 = 567.89.
  d.gameTime = 1234.0;
  const std::string text = dcsText(dcsFields());
  ASSERT_EQ(decodeDcs(span(text), d), DcsResult::accepted);
  checkChannels(d,
                {{longitu_accel_g, 0.1 * kGravity},
                 {lateral_accel_g, -0.2 * kGravity},
                 {vertica_accel_g, 1.05 * kGravity},
                 {lateral_speed, 1.5},
                 {longitu_speed, 62.25},
                 {vertica_speed, -3.125},
                 {yaw_speed, 0.01 * kRadToDeg},
                 {roll_speed, -0.02 * kRadToDeg},
                 {pitch_speed, 0.03 * kRadToDeg},
                 {yaw_position, 90.0},
                 {roll_position, 10.0},
                 {pitch_position, -5.0},
                 {fr_lft_susp_pos, 0.25},
                 {re_lft_susp_pos, 0.75}},
                kRemovedGravity);
  EXPECT_NEAR(d.gameTime, 1234.56789, 1e-9);
  EXPECT_NEAR(d.gameTimeStep, 567.89, 1e-6);
  checkGravity(d);
}

// Malformed text is still accepted; what differs is which numbers turn to 0. A missing terminator
// costs only the last number, the time. A number of three characters ends the parsing, so pitch
// and time become 0 too, while a six-letter word is long enough to be stepped over and zeroes just
// itself.
TEST(DcsDecoder, FieldAndTerminatorCases) {
  struct Case {
    const char* name;
    std::string text;
    double vertical_g;  // number 3, in g
    double pitchDeg;    // number 12
    double time;        // number 25
  };
  std::vector<std::string> shortThird = dcsFields();
  shortThird[2] = "1.0";
  std::vector<std::string> wordField = dcsFields();
  wordField[2] = "abcdef";
  // The NUL is added as a counted string, because a plain literal would stop at it and append
  // nothing. What follows it must not disturb the 25 numbers already complete.
  std::string withNul = dcsText(dcsFields());
  withNul += std::string(1, '\0') + "garbage after the terminator";
  const std::vector<Case> cases = {
      {"line feed after the last", dcsText(dcsFields(), "\n"), 1.05, -5.0, 1234.56789},
      {"space after the last", dcsText(dcsFields(), " "), 1.05, -5.0, 1234.56789},
      {"';' is no terminator", dcsText(dcsFields(), ";"), 1.05, -5.0, 0.0},
      {"no terminator after the last", dcsText(dcsFields(), ""), 1.05, -5.0, 0.0},
      {"third number of three characters", dcsText(shortThird), 0.0, 0.0, 0.0},
      {"a word where a number belongs", dcsText(wordField), 0.0, -5.0, 1234.56789},
      {"text ends at a NUL", withNul, 1.05, -5.0, 1234.56789},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameData d = markedDataWithTimeFrame();
    // A start other than 0 lets the step be checked even when the time fails to parse: time 0 then
    // gives (0 - 2) * 1000 = -2000 ms.
    d.gameTime = 2.0;
    ASSERT_EQ(decodeDcs(span(c.text), d), DcsResult::accepted);
    EXPECT_NEAR(d.values[vertica_accel_g], c.vertical_g * kGravity, 1e-9);
    EXPECT_NEAR(d.values[pitch_position], c.pitchDeg, 1e-4);
    EXPECT_NEAR(d.gameTime, c.time, 1e-9);
    EXPECT_NEAR(d.gameTimeStep, (c.time - 2.0) * 1000, 1e-6);
  }
}

// Follows the short third number through all the channels behind it. Zeros must be written there,
// not the markers left, so a broken text overwrites the old values instead of keeping them.
TEST(DcsDecoder, ShortFieldZeroesItAndEveryLaterNumber) {
  std::vector<std::string> f = dcsFields();
  f[2] = "1.0";
  const std::string text = dcsText(f);
  GameData d = markedDataWithTimeFrame();
  d.gameTime = 10.0;
  ASSERT_EQ(decodeDcs(span(text), d), DcsResult::accepted);
  // The two numbers before the short one were already read and keep their values; parsing fails
  // forward only.
  EXPECT_NEAR(d.values[longitu_accel_g], 0.1 * kGravity, 1e-9);
  EXPECT_NEAR(d.values[lateral_accel_g], -0.2 * kGravity, 1e-9);
  for (int s :
       {vertica_accel_g, lateral_speed, longitu_speed, vertica_speed, yaw_speed, roll_speed,
        pitch_speed, yaw_position, roll_position, pitch_position, fr_lft_susp_pos, re_lft_susp_pos})
    EXPECT_EQ(d.values[s], 0.0) << channelNames[s - 1];
  // The time is number 25, so it is lost as well, and the step runs backwards from the 10 s set
  // above: (0 - 10) * 1000.
  EXPECT_EQ(d.gameTime, 0.0);
  EXPECT_EQ(d.gameTimeStep, -10000.0);
}

TEST(DcsDecoder, LengthLimits) {
  // The text buffer holds 367 characters: a longer text is dropped whole,
  // a shorter one with its NUL before 368 is read.
  std::string base = dcsText(dcsFields());
  // The padding below subtracts this size from the wanted length in unsigned arithmetic, so a base
  // text longer than that length would wrap to a huge count.
  ASSERT_LT(base.size(), 367u);
  // Lengthens the text to exactly n characters without changing any number: zeros put in front of
  // "0.100000" still read as 0.1. That leaves the length as the only reason for a refusal.
  const auto padded = [&](std::size_t n, char pad) {
    std::string s = base;
    s.insert(0, n - base.size(), pad);  // leading zeros of the first number
    return s;
  };
  struct Case {
    const char* name;
    std::string text;
    DcsResult result;
  };
  // More than 600 bytes in all, yet accepted: the limit applies to the text up to its NUL, not to
  // the size of the datagram.
  std::string longWithNul = base + std::string(1, '\0') + std::string(600, 'x');
  const std::vector<Case> cases = {
      {"empty", "", DcsResult::tooShort},
      {"one byte", "1", DcsResult::tooShort},
      {"367 characters", padded(367, '0'), DcsResult::accepted},
      {"368 characters", padded(368, '0'), DcsResult::tooLong},
      {"8192 characters", padded(8192, '0'), DcsResult::tooLong},
      {"long datagram, text ends early at a NUL", longWithNul, DcsResult::accepted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameData d = markedDataWithTimeFrame();
    EXPECT_EQ(decodeDcs(span(c.text), d), c.result);
    if (c.result == DcsResult::accepted) {
      EXPECT_NEAR(d.values[longitu_accel_g], 0.1 * kGravity, 1e-9);
      EXPECT_NEAR(d.gameTime, 1234.56789, 1e-9);
    } else {
      // No channels are listed as written here, not even the gravity ones, so a refusal has to
      // come before any decoding. The time was never set in this test and must still be 0.
      checkChannels(d, {});
      EXPECT_EQ(d.gameTime, 0.0);
    }
  }
}

// ----------------------------------------------------------------- Condor

std::string crlf(const std::vector<std::string>& lines) {
  // Every line ends in CR LF as in the captures. The CR is not stripped by the decoder, so it ends
  // up in text values and after the digits of numbers.
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// A glider in flight, shaped like a Condor 2 capture (values of our own).
const std::vector<std::string> kCondorFlying = {"time=17.0125",
                                                "airspeed=30.97",
                                                "altitude=797.5",
                                                "vario=-1.06",
                                                "evario=-1.06",
                                                "nettovario=-0.34",
                                                "integrator=-1.07",
                                                "compass=149.6",
                                                "slipball=-0.0004",
                                                "turnrate=-0.07",
                                                "yawstringangle=-0.004",
                                                "radiofrequency=123.5",
                                                "yaw=2.61",
                                                "pitch=0.0857",
                                                "bank=-0.0708",
                                                "quaternionx=0.0547",
                                                "quaterniony=-0.0094",
                                                "quaternionz=0.8672",
                                                "quaternionw=0.4948",
                                                "ax=1.42",
                                                "ay=0.608",
                                                "az=3.65",
                                                "vx=-12.516",
                                                "vy=-27.146",
                                                "vz=2.4549",
                                                "rollrate=-0.0282",
                                                "pitchrate=-0.0304",
                                                "yawrate=0.0170",
                                                "gforce=1.381",
                                                "height=301.2",
                                                "wheelheight=300.9",
                                                "turbulencestrength=1.04",
                                                "surfaceroughness=0",
                                                "hudmessages=Thermal 2.1 m/s",
                                                "flaps=3.9",
                                                "MC=0",
                                                "water=0"};

// Angles arrive in radians: yaw 2.61 is about 149.5 degrees and becomes about -30.5 after
// subtracting 180, and bank changes sign. The accelerations come without gravity, so here the
// split fills the _g channels, the reverse of X-Plane and DCS.
TEST(CondorDecoder, FlyingDatagram) {
  const std::string text = crlf(kCondorFlying);
  GameData d = markedDataWithTimeFrame();
  CondorValues stored;
  ASSERT_TRUE(decodeCondor(span(text), stored, d));
  // Values are stored as 32-bit floats, so the tolerance of checkChannels.
  checkChannels(d,
                {{pitch_position, 0.0857 * kRadToDeg},
                 {roll_position, 0.0708 * kRadToDeg},
                 {yaw_position, 2.61 * kRadToDeg - 180},
                 {lateral_accel, 1.42},
                 {longitu_accel, 0.608},
                 {vertica_accel, 3.65},
                 {lateral_speed, -12.516},
                 {longitu_speed, -27.146},
                 {vertica_speed, 2.4549},
                 {roll_speed, -0.0282 * kRadToDeg},
                 {pitch_speed, -0.0304 * kRadToDeg},
                 {yaw_speed, 0.0170 * kRadToDeg}},
                {lateral_gravi, longitu_gravi, vertica_gravi, lateral_accel_g, longitu_accel_g,
                 vertica_accel_g});
  checkGravity(d);
  // The flap value 3.9 is cut to 3, not rounded to 4.
  EXPECT_EQ(stored.flaps, 3);
  EXPECT_STREQ(stored.hudmessages, "Thermal 2.1 m/s\r");
  EXPECT_FLOAT_EQ(stored.value[ck_height], 301.2f);
  EXPECT_EQ(stored.value[ck_mc], 0.0f) << "keys are case-sensitive: MC is not mc";
}

// The decoder keeps the last value of each key in `stored` and builds the channels from it, so a
// key absent from a datagram holds its earlier value. The same `stored` must therefore be passed
// for each datagram of a session.
TEST(CondorDecoder, StoredValuesSurviveDatagrams) {
  CondorValues stored;
  GameData d = markedDataWithTimeFrame();
  ASSERT_TRUE(decodeCondor(span(crlf(kCondorFlying)), stored, d));
  // The second datagram carries only pitch (with its CR) and noise.
  const std::string second = crlf(
      {"pitch=0.1", "no equals sign here", "unknown=5", "=7", "bank", "flaps=nan", "ax=  2.5xyz"});
  // Datagrams of 41 bytes or fewer are refused, and a refusal would make the checks below pass or
  // fail for the wrong reason.
  ASSERT_GT(second.size(), 41u);
  ASSERT_TRUE(decodeCondor(span(second), stored, d));
  EXPECT_FLOAT_EQ(stored.value[ck_pitch], 0.1f);
  // The expected value starts from 0.1f, not 0.1: the float is off by about 1.5e-9, which in
  // degrees is near 8.5e-8 and would exceed this tolerance.
  EXPECT_NEAR(d.values[pitch_position], static_cast<double>(0.1f) * kRadToDeg, 1e-9);
  EXPECT_NEAR(d.values[roll_position], 0.0708 * kRadToDeg, 1e-4) << "bank kept from before";
  // Leading spaces are skipped and reading stops at the first character that is no part of a
  // number, so "  2.5xyz" gives 2.5, which a float holds exactly.
  EXPECT_NEAR(d.values[lateral_accel], 2.5, 1e-9);
  EXPECT_NEAR(d.values[lateral_speed], -12.516, 1e-4);
  // The first datagram left 3 here, so the 0 was written by "nan" and is not merely the starting
  // value.
  EXPECT_EQ(stored.flaps, 0) << "no number gives 0";
}

// Covers number parsing, the conversion of flaps to an integer and the cut of a long HUD text. An
// empty or non-numeric value is written as 0 and does not leave the old one in place.
TEST(CondorDecoder, EdgeValues) {
  struct Case {
    const char* line;
    int key;
    float value;
  };
  for (const Case& c :
       {Case{"pitch=0.1\r", ck_pitch, 0.1f}, Case{"yaw=-1e-3\r", ck_yaw, -0.001f},
        Case{"vz=7.29845996829681E-5\r", ck_vz, 7.29845996829681E-5f}, Case{"az=\r", ck_az, 0.0f},
        Case{"ay=abc\r", ck_ay, 0.0f}, Case{"ax=+4.25\r", ck_ax, 4.25f}}) {
    SCOPED_TRACE(c.line);
    CondorValues stored;
    // Filled beforehand because some lines expect 0, which a fresh record could hold without the
    // line being read at all.
    stored.value[c.key] = 99.0f;
    GameData d = markedDataWithTimeFrame();
    // The forty spaces form a second line without an equals sign. It sets nothing but lifts the
    // datagram over the 41-byte limit.
    const std::string text = std::string(c.line) + "\n" + std::string(40, ' ') + "\n";
    ASSERT_TRUE(decodeCondor(span(text), stored, d));
    EXPECT_FLOAT_EQ(stored.value[c.key], c.value);
  }
  struct FlapCase {
    const char* line;
    std::int32_t flaps;
  };
  // Fractions are cut toward zero, so -2.7 gives -2. Values beyond 32 bits, infinities included,
  // are held at the nearest limit; a plain cast of 1e20 to an integer would be undefined.
  for (const FlapCase& c : {FlapCase{"flaps=-2.7", -2}, FlapCase{"flaps=1e20", INT32_MAX},
                            FlapCase{"flaps=-1e20", INT32_MIN}, FlapCase{"flaps=inf", INT32_MAX}}) {
    SCOPED_TRACE(c.line);
    CondorValues stored;
    GameData d = markedDataWithTimeFrame();
    const std::string text = std::string(c.line) + "\n" + std::string(40, ' ');
    ASSERT_TRUE(decodeCondor(span(text), stored, d));
    EXPECT_EQ(stored.flaps, c.flaps);
  }
  // A HUD text longer than its buffer is cut, never overrun.
  CondorValues stored;
  GameData d = markedDataWithTimeFrame();
  const std::string hud = "hudmessages=" + std::string(1000, 'h') + "\n";
  ASSERT_TRUE(decodeCondor(span(hud), stored, d));
  // The length equals the full capacity, so the buffer needs one more byte for the NUL.
  EXPECT_EQ(std::strlen(stored.hudmessages), kCondorHudCapacity);
}

// Every line here is well formed, so the length alone causes the refusal. Padding to 41 with
// spaces tests the last refused size, and neither the stored values nor the channels may change.
TEST(CondorDecoder, ShortDatagramChangesNothing) {
  const std::string text = "pitch=0.5\nbank=0.5\nyaw=0.5\nax=12345.678";  // 39 bytes
  for (std::size_t n : {text.size(), std::size_t{41}}) {
    std::string t = text;
    t.resize(n, ' ');
    CondorValues stored;
    GameData d = markedDataWithTimeFrame();
    EXPECT_FALSE(decodeCondor(span(t), stored, d));
    EXPECT_EQ(stored.value[ck_pitch], 0.0f);
    checkChannels(d, {});
  }
}

// ------------------------------------------------------ SimConnect records

simdouble::AircraftState flyingState() {
  // Values differ in size or sign so that a swapped axis or a missed negation shows. The
  // rotational acceleration of 99 belongs to no channel, and the two ground flags disagree to tell
  // which one is read.
  simdouble::AircraftState s;
  s.accelBody[0] = 0.5;
  s.accelBody[1] = -1.25;
  s.accelBody[2] = 2.0;
  s.rotAccelBody[0] = 99;
  s.velocityBody[0] = 1.5;
  s.velocityBody[1] = -2.5;
  s.velocityBody[2] = 60.0;
  s.rotVelocityBody[0] = 0.01;
  s.rotVelocityBody[1] = 0.02;
  s.rotVelocityBody[2] = -0.03;
  s.headingTrue = 1.0;
  s.bank = 0.2;
  s.pitch = -0.1;
  s.gearOnGround = 1;
  s.simOnGround = 0;
  return s;
}

// The body axes are ordered lateral, vertical, longitudinal, and the rates pitch, yaw, roll.
// Lateral and vertical speed, the three rates and pitch change sign; the accelerations,
// longitudinal speed, heading and bank do not. No gravity channels are listed, so this decoder
// must leave the split to its caller.
TEST(SimConnectRecordDecoder, ObjectDataChannels) {
  GameData d = markedDataWithTimeFrame();
  std::int32_t ground = 1;
  const Bytes r = simdouble::objectDataRecord(0, flyingState());
  ASSERT_EQ(r.size(), kSimDataRecordSize);
  ASSERT_EQ(decodeSimConnectRecord(span(r), d, ground), SimRecordAction::data);
  checkChannels(d, {{lateral_accel, 0.5},
                    {vertica_accel, -1.25},
                    {longitu_accel, 2.0},
                    {lateral_speed, -1.5},
                    {vertica_speed, 2.5},
                    {longitu_speed, 60.0},
                    {pitch_speed, -0.01 * kRadToDeg},
                    {yaw_speed, -0.02 * kRadToDeg},
                    {roll_speed, 0.03 * kRadToDeg},
                    {yaw_position, 1.0 * kRadToDeg},
                    {roll_position, 0.2 * kRadToDeg},
                    {pitch_position, 0.1 * kRadToDeg}});
  EXPECT_EQ(ground, 0) << "gear on ground is not used, sim on ground is";
  // Only exactly 1 means on the ground; 2 and -1 must give 0, so a test for non-zero would fail.
  // Starting from -5 shows that the flag is written each time.
  for (std::int64_t onGround : {1, 2, -1}) {
    auto s = flyingState();
    s.simOnGround = onGround;
    ground = -5;
    ASSERT_EQ(decodeSimConnectRecord(span(simdouble::objectDataRecord(0, s)), d, ground),
              SimRecordAction::data);
    EXPECT_EQ(ground, onGround == 1 ? 1 : 0);
  }
}

// Sizes sit on the edges of the fields: the kind needs 12 bytes, an event's id ends at byte 20,
// and object data needs all 176. A record cut before a field that decides its meaning is ignored,
// not guessed at.
TEST(SimConnectRecordDecoder, KindsAndSizes) {
  const Bytes data = simdouble::objectDataRecord(0, flyingState());
  struct Case {
    const char* name;
    Bytes record;
    std::size_t size;  // what the dispatch call reports
    SimRecordAction action;
  };
  std::vector<Case> cases = {
      {"exception", simdouble::exceptionRecord(3), 24, SimRecordAction::exception},
      {"quit", simdouble::quitRecord(), 12, SimRecordAction::quit},
      {"event Quit", simdouble::eventRecord(7), 24, SimRecordAction::quit},
      {"event Quit cut before its id", simdouble::eventRecord(7), 19, SimRecordAction::ignored},
      {"event Quit, id just inside", simdouble::eventRecord(7), 20, SimRecordAction::quit},
      {"object data of request 1", simdouble::objectDataRecord(1, flyingState()), 176,
       SimRecordAction::ignored},
      {"object data one byte short", data, 175, SimRecordAction::ignored},
      {"object data cut at the values", data, 40, SimRecordAction::ignored},
      {"object data cut before the request id", data, 15, SimRecordAction::ignored},
      {"kind only half there", data, 11, SimRecordAction::ignored},
      {"nothing", data, 0, SimRecordAction::ignored},
      {"unknown kind", simdouble::exceptionRecord(0), 24, SimRecordAction::ignored},
  };
  // Byte 8 is the low byte of the record's kind. This must run before the loop below appends more
  // cases, as back() would then name another one.
  cases.back().record[8] = 2;  // an "open" record: not one we act on
  for (std::uint32_t id : {3u, 4u, 5u, 6u})
    cases.push_back({"events Sim, SimStart, SimStop, Crashed", simdouble::eventRecord(id), 24,
                     SimRecordAction::ignored});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Only `size` bytes are handed over; ASan sees any read past them.
    const Bytes exact(c.record.begin(), c.record.begin() + static_cast<long>(c.size));
    GameData d = markedDataWithTimeFrame();
    std::int32_t ground = 9;
    EXPECT_EQ(decodeSimConnectRecord(span(exact), d, ground), c.action);
    // None of these cases is a valid data record, so whatever action is returned, channels and
    // ground must be untouched.
    checkChannels(d, {});
    EXPECT_EQ(ground, 9);
  }
}

}  // namespace
}  // namespace vr::sources
