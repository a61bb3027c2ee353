// The shared-memory racing decoders against block images built here from
// the games' published offsets (there are no captures of these blocks).
// Each case starts from a record whose every slot holds a marker, so a
// channel the decoder must leave alone is seen to stay.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>
#include <vector>

#include "base/game_data.h"
#include "sources/assetto_corsa_decoder.h"
#include "sources/gravity.h"
#include "sources/iracing_decoder.h"
#include "sources/pcars2_decoder.h"
#include "sources/raceroom_decoder.h"
#include "sources/rfactor2_decoder.h"
#include "sources/truck_sim_decoder.h"
#include "sources/testing/decoder_checks.h"

namespace vr::sources {
namespace {

using namespace base;

using testing::checkGravity;
using testing::Expect;
using testing::kMarker;
using testing::markedDataWithTimeFrame;
// The two constants differ by about 3e-15, far below the 1e-6 tolerance of the channel checks.
// deg() and the rFactor 2 accelerations use the short one, the rFactor 2 rates and test angles the
// long one.
constexpr double kPiShort = 3.14159265358979;
constexpr double kPiLong = 3.141592653589793;

// A block image of `size` zero bytes with values placed little-endian at
// byte offsets (memcpy: the test hosts are little-endian like the games).
struct Image {
  // Starting from zeros means that a slot a test does not fill reads as 0, so flags are off unless
  // they are put.
  explicit Image(std::size_t size) : bytes(size, 0) {}
  // The type of the argument decides how many bytes are written: 0.25f fills four, a plain 0.25
  // would fill eight and run into the next field. Tests therefore use the f suffix or name the
  // type. Nothing checks the range, so `at` plus the size of T has to stay within the image.
  template <class T>
  Image& put(std::size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return *this;
  }
  Image& name(std::size_t at, const char* s) {
    std::memcpy(bytes.data() + at, s, std::strlen(s));
    return *this;
  }
  // The span points into `bytes` and is valid only as long as the image. A temporary such as
  // acDriving(7).span() works as a call argument because the image lives until the full expression
  // ends; storing that span would leave it dangling.
  std::span<const std::uint8_t> span() const { return {bytes.data(), bytes.size()}; }
  // Shortens the view, not the buffer, so a test can offer one byte less than a decoder needs
  // while the contents stay complete. `n` must not exceed the image size.
  std::span<const std::uint8_t> first(std::size_t n) const { return {bytes.data(), n}; }
  std::vector<std::uint8_t> bytes;
};

// These six channels are passed as also written, since the tests list no expected values for them
// in their tables; checkGravity is called for them separately.
const std::vector<int> kGravityGroup = {lateral_gravi,   longitu_gravi,   vertica_gravi,
                                        lateral_accel_g, longitu_accel_g, vertica_accel_g};

// Float inputs: 1e-6 relative; the gravity group is written by every reader.
void checkChannels(const GameData& d, const std::vector<Expect>& expected,
                   const std::vector<int>& alsoWritten = kGravityGroup) {
  // The tolerance leaves room for inputs that went through a float, such as 0.3f against the
  // decimal 0.3, which differ by a few parts in 1e8.
  testing::checkChannelsWithin(d, expected, alsoWritten, 1e-6);
}

// Comparing bytes covers the whole record, fields without a channel name included, and a NaN
// equals itself here, which == would deny.
void expectUnchanged(const GameData& before, const GameData& after) {
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

// Written out here instead of calling the decoders' own radToDeg, so the expected angles do not
// depend on the code under test.
double deg(double rad) { return rad / kPiShort * 180.0; }

// ---- Assetto Corsa ------------------------------------------------------

Image acDriving(std::int32_t packetId) {
  Image b(kAcPhysicsSize);
  b.put<std::int32_t>(0, packetId);
  // The block stores x, y, z, so the vertical value sits in the middle: 48 is up and 52 is along
  // the car.
  b.put(44, 0.25f).put(48, 1.0f).put(52, -0.5f);      // acceleration x y z, g
  b.put(208, 0.5f).put(212, 0.05f).put(216, -0.1f);   // heading pitch roll
  b.put(296, 0.02f).put(300, 0.3f).put(304, -0.04f);  // angular velocity
  b.put(568, 1.5f).put(572, -0.25f).put(576, 42.0f);  // velocity
  // Chosen to differ from the velocity's length: 151.5 / 3.6 is about 42.083, while (1.5, -0.25,
  // 42) has a length of about 42.028. A decoder that computed the speed from the vector would fail
  // the check.
  b.put(28, 151.5f);                                  // speed, km/h
  return b;
}

TEST(AssettoCorsaDecoder, ChannelsThenTheAddingSplit) {
  GameData d = markedDataWithTimeFrame();
  // Has to differ from the packet id 7 used below, or the decoder would report no new data.
  std::int32_t last = 0;
  ASSERT_TRUE(decodeAssettoCorsa(acDriving(7).span(), d, last));
  EXPECT_EQ(last, 7);
  checkChannels(d, {{lateral_accel, 0.25 * 9.81},
                    {longitu_accel, -0.5 * 9.81},
                    {vertica_accel, -9.81},  // 1 g up is -9.81 before the split
                    {lateral_speed, 1.5},
                    {vertica_speed, -0.25},
                    {longitu_speed, 42.0},
                    {speed, 151.5 / 3.6},  // the game's own speed in m/s
                    {pitch_speed, deg(0.02)},
                    {yaw_speed, -deg(0.3)},   // negated as the heading is
                    {roll_speed, deg(0.04)},  // and as the roll is
                    {yaw_position, -deg(0.5)},
                    {pitch_position, deg(0.05)},
                    {roll_position, deg(0.1)}});
  checkGravity(d);
  EXPECT_EQ(d.timeFrame, kMarker) << "the time frame is the reader's";
}

TEST(AssettoCorsaDecoder, OnlyAMovedPacketIdIsNewData) {
  GameData d = markedDataWithTimeFrame();
  std::int32_t last = 0;
  // `last` starts at 0, so a zeroed block that the game has not yet written to is not mistaken for
  // a first packet.
  EXPECT_FALSE(decodeAssettoCorsa(acDriving(0).span(), d, last)) << "a fresh block's id 0";
  // A negative id is as good as any other, as long as it differs from the last one.
  EXPECT_TRUE(decodeAssettoCorsa(acDriving(-5).span(), d, last));
  const GameData before = d;
  EXPECT_FALSE(decodeAssettoCorsa(acDriving(-5).span(), d, last));
  expectUnchanged(before, d);
  EXPECT_TRUE(decodeAssettoCorsa(acDriving(-4).span(), d, last));
  // A view shorter than the block is never read.
  GameData e = markedDataWithTimeFrame();
  const GameData untouched = e;
  // Id 9 would be new, so only the missing byte can cause the refusal. That `last` is still -4
  // afterwards shows the length is checked before the id is stored.
  EXPECT_FALSE(decodeAssettoCorsa(acDriving(9).first(kAcPhysicsSize - 1), e, last));
  expectUnchanged(untouched, e);
  EXPECT_EQ(last, -4);
}

// ---- RaceRoom -------------------------------------------------------------

TEST(RaceRoomDecoder, FlagsDecideWhetherTheGameDrives) {
  struct Case {
    std::int32_t paused, menus, replay;
    R3eState state;
  };
  // The row with all three flags set shows that paused wins over menus and replay. In the last row
  // 2, -1 and 5 are all nonzero, yet the block is live, which rules out a plain truth test.
  const Case cases[] = {
      {0, 0, 0, R3eState::kLive},       {1, 0, 0, R3eState::kPaused},
      {1, 1, 1, R3eState::kPaused},     {0, 1, 0, R3eState::kNotDriving},
      {0, 0, 1, R3eState::kNotDriving}, {2, -1, 5, R3eState::kLive},  // only 1 counts
  };
  for (const Case& c : cases) {
    Image b(kR3eSize);
    b.put(16, c.paused).put(20, c.menus).put(24, c.replay);
    EXPECT_EQ(raceRoomState(b.span()), c.state) << c.paused << c.menus << c.replay;
  }
  EXPECT_EQ(raceRoomState(Image(kR3eSize).first(kR3eSize - 1)), R3eState::kShortBlock);
}

TEST(RaceRoomDecoder, ChannelsThenTheAddingSplit) {
  Image b(kR3eSize);
  // Every component gets a value of its own, so swapped axes or an offset that is wrong by one
  // double show up. For i = 2 the velocity goes to 112 as 12, the yaw for i = 1 to 176 as 0.2.
  for (int i = 0; i < 3; ++i) {
    b.put<double>(96 + 8 * i, 10.0 + i);         // velocity
    b.put<double>(144 + 8 * i, 1.0 + i);         // acceleration
    b.put<double>(168 + 8 * i, 0.1 + 0.1 * i);   // pitch yaw roll
    b.put<double>(216 + 8 * i, 0.5 * (i + 1));   // angular acceleration
    b.put<double>(240 + 8 * i, -0.2 * (i + 1));  // angular velocity
  }
  GameData d = markedDataWithTimeFrame();
  ASSERT_TRUE(decodeRaceRoom(b.span(), d));
  // Lateral, longitudinal and yaw values come back negated. The yaw rate goes in as -0.4 and is
  // therefore expected as +0.4 rad/s in degrees, and the speed is the square root of 365, about
  // 19.1.
  checkChannels(d, {{lateral_speed, -10.0},
                    {vertica_speed, 11.0},
                    {longitu_speed, -12.0},
                    {speed, std::sqrt(100.0 + 121.0 + 144.0)},  // the velocity's length
                    {lateral_accel, -1.0},
                    {vertica_accel, 2.0},
                    {longitu_accel, -3.0},
                    {pitch_position, deg(0.1)},
                    {yaw_position, -deg(0.2)},
                    {roll_position, deg(0.3)},
                    {pitch_accel, deg(0.5)},
                    {yaw_accel, -deg(1.0)},
                    {roll_accel, deg(1.5)},
                    {pitch_speed, deg(-0.2)},
                    {yaw_speed, deg(0.4)},
                    {roll_speed, deg(-0.6)}});
  checkGravity(d);
  // A fresh record, because the first one already holds decoded values and could hide a repeated
  // write of the same numbers.
  GameData e = markedDataWithTimeFrame();
  const GameData untouched = e;
  EXPECT_FALSE(decodeRaceRoom(b.first(kR3eSize - 1), e));
  expectUnchanged(untouched, e);
}

// ---- Project CARS 2 -------------------------------------------------------

TEST(PCars2Decoder, PlayingOnlyInGameStateTwo) {
  // 0x102 has 2 in its lowest byte, so a check that read only one byte would wrongly accept it.
  for (std::uint32_t state : {0u, 1u, 3u, 0x102u}) {
    EXPECT_FALSE(pcars2Playing(Image(kPCars2Size).put(8, state).span())) << state;
  }
  EXPECT_TRUE(pcars2Playing(Image(kPCars2Size).put(8, 2u).span()));
  // The state is 2 here as well; only the span being one byte short makes the answer false.
  EXPECT_FALSE(pcars2Playing(Image(kPCars2Size).put(8, 2u).first(kPCars2Size - 1)));
}

TEST(PCars2Decoder, ChannelsThenTheAddingSplit) {
  Image b(kPCars2Size);
  b.put(8, 2u);
  // Orientation and angular velocity are stored in different orders of meaning from the blocks
  // above: yaw first, then roll, then pitch. Velocity and acceleration run lateral, longitudinal,
  // vertical.
  b.put(6908, 0.3f).put(6912, -0.05f).put(6916, 0.02f);  // orientation
  b.put(6920, 1.0f).put(6924, 30.0f).put(6928, -0.5f);   // velocity
  b.put(6944, 0.1f).put(6948, 0.2f).put(6952, -0.3f);    // angular velocity
  b.put(6956, 2.0f).put(6960, -4.0f).put(6964, 0.75f);   // acceleration
  GameData d = markedDataWithTimeFrame();
  ASSERT_TRUE(decodePCars2(b.span(), d));
  // The speed is the velocity's length, the square root of 901.25, about 30.02. The angles are
  // given as float literals, so the expected values start from the same rounded numbers as the
  // image.
  checkChannels(d, {{lateral_accel, 2.0},
                    {longitu_accel, -4.0},
                    {vertica_accel, 0.75},
                    {lateral_speed, 1.0},
                    {longitu_speed, 30.0},
                    {vertica_speed, -0.5},
                    {speed, std::sqrt(1.0 + 900.0 + 0.25)},
                    {yaw_speed, -deg(0.1f)},
                    {roll_speed, deg(0.2f)},
                    {pitch_speed, deg(-0.3f)},
                    {yaw_position, -deg(0.3f)},
                    {roll_position, deg(-0.05f)},
                    {pitch_position, deg(0.02f)}});
  checkGravity(d);
}

// ---- Truck simulator ------------------------------------------------------

Image truckRunning(float heading, float pitch, float roll) {
  Image b(kTruckSize);
  // The running byte; without it the decoder returns false and ignores all the rest. It takes one
  // byte only, so the type is named.
  b.put<std::uint8_t>(0, 1);
  b.put(25, heading).put(29, pitch).put(33, roll);
  b.put(41, 22.5f).put(45, 1350.0f);                 // speed, rpm
  b.put(69, 0.5f).put(73, -0.1f).put(77, -22.0f);    // velocity
  b.put(81, 0.01f).put(85, -0.02f).put(89, 0.005f);  // turns/s
  b.put(93, 0.3f).put(97, 9.6f).put(101, 1.2f);      // acceleration
  b.put(105, 0.1f).put(109, 0.2f).put(113, -0.05f);  // turns/s²
  return b;
}

TEST(TruckSimDecoder, ChannelsThenTheAddingSplit) {
  GameData d = markedDataWithTimeFrame();
  ASSERT_TRUE(decodeTruckSim(truckRunning(0.25f, 0.01f, -0.02f).span(), d));
  // Longitudinal and roll values change sign: -22 along the truck is expected as 22, and a roll of
  // -0.02 turns as 7.2 degrees. Pitch and yaw keep their signs.
  checkChannels(d, {{speed, 22.5},
                    {rpm, 1350.0},
                    {lateral_speed, 0.5},
                    {vertica_speed, -0.1},
                    {longitu_speed, 22.0},
                    {lateral_accel, 0.3},
                    {vertica_accel, 9.6},
                    {longitu_accel, -1.2},
                    {pitch_speed, 0.01f * 360.0},
                    {yaw_speed, -0.02f * 360.0},
                    {roll_speed, -0.005f * 360.0},
                    {pitch_accel, 0.1f * 360.0},
                    {yaw_accel, 0.2f * 360.0},
                    {roll_accel, 0.05f * 360.0},
                    {yaw_position, 90.0},
                    {pitch_position, 0.01f * 360.0},
                    {roll_position, 0.02f * 360.0}});
  checkGravity(d);
}

TEST(TruckSimDecoder, AnglesAreLimitedToTheirRanges) {
  struct Case {
    float heading, pitch, roll;
    double yaw, pitchDeg, rollDeg;
  };
  // The roll is negated before it is limited, so 0.6 turns ends at the lower bound and -0.6 at the
  // upper one. The last row stays inside all three ranges, at 359.64, 72 and 144 degrees, and must
  // pass unlimited.
  const Case cases[] = {
      {1.2f, -0.3f, 0.6f, 360.0, -90.0, -180.0},  // 432, -108, -216 limited
      {-0.1f, 0.3f, -0.6f, 0.0, 90.0, 180.0},
      {0.999f, 0.2f, -0.4f, 0.999f * 360.0, 0.2f * 360.0, 0.4f * 360.0},  // inside: as given
  };
  for (const Case& c : cases) {
    GameData d = markedDataWithTimeFrame();
    ASSERT_TRUE(decodeTruckSim(truckRunning(c.heading, c.pitch, c.roll).span(), d));
    EXPECT_NEAR(d.values[yaw_position], c.yaw, 1e-4) << c.heading;
    EXPECT_NEAR(d.values[pitch_position], c.pitchDeg, 1e-4) << c.pitch;
    EXPECT_NEAR(d.values[roll_position], c.rollDeg, 1e-4) << c.roll;
    checkGravity(d);
  }
}

TEST(TruckSimDecoder, NothingWhileNotRunningOrShort) {
  Image stopped = truckRunning(0.5f, 0, 0);
  // Only the running byte is cleared and the other fields stay filled, so a decoder that skipped
  // the test would change the record and be noticed.
  stopped.put<std::uint8_t>(0, 0);
  GameData d = markedDataWithTimeFrame();
  const GameData before = d;
  EXPECT_FALSE(decodeTruckSim(stopped.span(), d));
  // This image is running, which leaves the length as the only reason to refuse. One comparison at
  // the end covers both calls, as neither may write.
  EXPECT_FALSE(decodeTruckSim(truckRunning(0.5f, 0, 0).first(kTruckSize - 1), d));
  expectUnchanged(before, d);
}

// ---- rFactor 2 --------------------------------------------------------------

struct Quat {
  double w, x, y, z;
};

// The rotation matrix of a unit quaternion, rows m00 m01 m02 ...
void matrixOf(const Quat& q, double m[3][3]) {
  // The formula holds for a unit quaternion only; with any other length the result is not a
  // rotation, so callers pass normalised values.
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                          {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                          {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
  // `m` is a pointer to its first row inside this function, so the size has to come from `r`;
  // sizeof m would copy only the bytes of a pointer.
  std::memcpy(m, r, sizeof r);
}

// Divides by the length, so the quaternion must not be all zeros.
Quat normalised(Quat q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

TEST(RFactor2Decoder, MatrixToQuaternionOnEachBranch) {
  // Identity, then quaternions whose matrices take the trace branch and each
  // of the x, y and z branches (trace + 1 <= 1/16 needs w small).
  const Quat cases[] = {{1, 0, 0, 0},
                        normalised({0.9, 0.2, -0.3, 0.1}),
                        normalised({0.05, 0.9, 0.3, -0.2}),
                        normalised({0.1, -0.3, 0.85, 0.3}),
                        normalised({-0.08, 0.2, -0.25, 0.9})};
  for (const Quat& q : cases) {
    double m[3][3];
    matrixOf(q, m);
    const Quaternion got = matrixToQuaternion(m);
    // q and -q are the same rotation; each branch fixes the sign of the
    // component it starts from.
    const double sign = (got.w * q.w + got.x * q.x + got.y * q.y + got.z * q.z) < 0 ? -1 : 1;
    EXPECT_NEAR(got.w, sign * q.w, 1e-12) << q.w << " " << q.x << " " << q.y << " " << q.z;
    EXPECT_NEAR(got.x, sign * q.x, 1e-12);
    EXPECT_NEAR(got.y, sign * q.y, 1e-12);
    EXPECT_NEAR(got.z, sign * q.z, 1e-12);
  }
}

Image rf2Block(double stamp, const Quat& q) {
  Image b(kRFactor2Size);
  // The time stamp is a double at offset 12, which is not a multiple of 8; put copies bytes, so
  // the alignment does not matter.
  b.put<std::int32_t>(0, 0).put(12, stamp);
  for (int i = 0; i < 3; ++i) {
    b.put<double>(184 + 8 * i, 5.0 * (i + 1));   // velocity
    b.put<double>(208 + 8 * i, 1.0 + i);         // acceleration
    b.put<double>(304 + 8 * i, 0.1 * (i + 1));   // rotation rate
    b.put<double>(328 + 8 * i, -0.3 * (i + 1));  // rotation acceleration
  }
  double m[3][3];
  matrixOf(q, m);
  // The matrix is stored row by row: row 1, column 2 goes to 232 + 8 * 5 = 272. Its nine doubles
  // end at 304, where the rotation rate begins.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) b.put<double>(232 + 8 * (3 * r + c), m[r][c]);
  return b;
}

TEST(RFactor2Decoder, ChannelsAnglesThenTheAddingSplit) {
  struct Case {
    const char* what;
    Quat q;
    double yaw, roll, pitch;
  };
  // A quaternion holds half the rotation angle, so 30 * h is 15 degrees in radians and describes a
  // turn of 30 degrees.
  const double h = kPiLong / 360;  // half a degree in radians
  // Each row turns about one axis only, so an angle that leaks into another channel shows as a
  // nonzero value where 0 is expected. Only the turn about y changes sign.
  const Case cases[] = {
      {"identity", {1, 0, 0, 0}, 0, 0, 0},
      {"30 degrees about y is yaw -30", {std::cos(30 * h), 0, std::sin(30 * h), 0}, -30, 0, 0},
      {"20 degrees about z is roll", {std::cos(20 * h), 0, 0, std::sin(20 * h)}, 0, 20, 0},
      {"10 degrees about x is pitch", {std::cos(10 * h), std::sin(10 * h), 0, 0}, 0, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameData d = markedDataWithTimeFrame();
    // Reset for each case, since every block carries the stamp 1.5 and would be refused the second
    // time.
    double last = 0;
    ASSERT_TRUE(decodeRFactor2(rf2Block(1.5, c.q).span(), d, last));
    EXPECT_EQ(last, 1.5);
    // The lateral, longitudinal and yaw values are negated: the yaw acceleration is stored as -0.6
    // and expected as 0.6 rad/s² in degrees. The rotation does not affect these channels, so they
    // are the same in every case.
    checkChannels(d, {{lateral_accel, -1.0},
                      {vertica_accel, 2.0},
                      {longitu_accel, -3.0},
                      {lateral_speed, -5.0},
                      {vertica_speed, 10.0},
                      {longitu_speed, -15.0},
                      {speed, std::sqrt(25.0 + 100.0 + 225.0)},
                      {pitch_speed, 0.1 / kPiLong * 180},
                      {yaw_speed, -0.2 / kPiLong * 180},
                      {roll_speed, 0.3 / kPiLong * 180},
                      {pitch_accel, -0.3 / kPiShort * 180},
                      {yaw_accel, 0.6 / kPiShort * 180},
                      {roll_accel, -0.9 / kPiShort * 180},
                      {yaw_position, c.yaw},
                      {roll_position, c.roll},
                      {pitch_position, c.pitch}});
    checkGravity(d);
  }
}

TEST(RFactor2Decoder, OnlyALargerTimeStampIsNewData) {
  const Quat id{1, 0, 0, 0};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  GameData d = markedDataWithTimeFrame();
  double last = 0;
  EXPECT_FALSE(decodeRFactor2(rf2Block(0.0, id).span(), d, last)) << "not above the start";
  EXPECT_TRUE(decodeRFactor2(rf2Block(2.0, id).span(), d, last));
  const GameData before = d;
  // An equal stamp, an earlier one, NaN and a negative one must all be refused. Every ordered
  // comparison with NaN is false, so NaN may neither pass as new nor be stored, which would block
  // all later stamps.
  for (double stamp : {2.0, 1.0, nan, -1.0}) {
    EXPECT_FALSE(decodeRFactor2(rf2Block(stamp, id).span(), d, last)) << stamp;
    EXPECT_EQ(last, 2.0);
  }
  // The stamp 3.0 is newer, but the span is short. The next decode accepts 2.002, which it could
  // not do if 3.0 had been remembered.
  EXPECT_FALSE(decodeRFactor2(rf2Block(3.0, id).first(kRFactor2Size - 1), d, last));
  expectUnchanged(before, d);
  EXPECT_TRUE(decodeRFactor2(rf2Block(2.002, id).span(), d, last));
  EXPECT_EQ(rfactor2Marker(Image(8).put<std::int32_t>(0, 55).span()), 55);
  // Three bytes cannot hold the int32 marker, so the function has to answer with the invalid value
  // without reading.
  EXPECT_EQ(rfactor2Marker(Image(3).span()), kRFactor2Invalid) << "too short to be valid";
}

}  // namespace
}  // namespace vr::sources
