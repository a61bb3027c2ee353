// The readers of the games' standard outputs on loopback: DiRT Rally 2's
// reader taking the 264-byte datagram beside its 96-byte one, the F1 reader
// taking F1 25's packets, and the Forza reader reading only races in
// progress, on the port the host chose.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "sources/dirt_rally2_reader.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/f1_reader.h"
#include "sources/forza_reader.h"
#include "sources/testing/loopback_sender.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;
using Sender = testing::LoopbackSender;
using testing::settle;

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

// Copies the float in the machine's own byte order, at any alignment. There is no bounds check, so
// the caller must keep at + 4 within the buffer.
void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
void putI32(Bytes& b, std::size_t at, std::int32_t i) { std::memcpy(b.data() + at, &i, 4); }

using testing::Opened;

// Level, heading `yawDeg` as the reader reports it.
Bytes dr2Standard(double yawDeg, float gLateral) {
  Bytes b(kDirtRally2StandardLength, 0);
  // The reader's yaw runs opposite to the angle in the vectors. For 30 degrees the pitch vector is
  // (-0.5, 0, 0.866) and the roll vector (-0.866, 0, -0.5): at right angles, and level because the
  // middle parts stay 0.
  const double psi = -yawDeg / kRadToDeg;
  putF32(b, dr2_standard::kPitchVector, static_cast<float>(std::sin(psi)));
  putF32(b, dr2_standard::kPitchVector + 8, static_cast<float>(std::cos(psi)));
  putF32(b, dr2_standard::kRollVector, static_cast<float>(-std::cos(psi)));
  putF32(b, dr2_standard::kRollVector + 8, static_cast<float>(std::sin(psi)));
  putF32(b, dr2_standard::kGForceLateral, gLateral);
  return b;
}

TEST(DirtRally2Reader, TakesTheStandardOutputBesideTheNinetySixByteDatagram) {
  DirtRally2Reader reader;
  Opened<DirtRally2Reader> port(reader);
  ASSERT_TRUE(port.ok);
  Sender sender;
  Bytes custom(kDirtRally2Length, 0);
  putF32(custom, 84, 0.5f);
  GameData d;
  // One datagram per read, with a pause for it to arrive, so that each read below sees exactly the
  // one just sent.
  auto sendOne = [&](const Bytes& b) {
    sender.send(kDirtRally2Port, b);
    settle();
  };
  sendOne(dr2Standard(30, 0.5f));
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 30, 1e-4);
  // The lateral g-force changes sign on its way to the channel: 0.5 g becomes about -4.9 m/s².
  EXPECT_NEAR(d.values[lateral_accel], -0.5 * 9.80665, 1e-6);
  EXPECT_NEAR(d.values[vertica_accel_g], 9.80665, 1e-6) << "adding split, level";
  sendOne(dr2Standard(31, 0.25f));
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 31, 1e-4);
  EXPECT_NEAR(reader.previous.values[yaw_position], 31, 1e-4);
  // The rate is the 1 degree step over the reader's own time frame between
  // the two calls (a frame past 30 ms counting as 20 ms).
  ASSERT_GT(d.timeFrame, 0.0);
  ASSERT_LT(d.timeFrame, 200.0);
  // Mirrors the reader's own cap. A 10 ms frame gives a rate of 100 degrees per second, and 100 *
  // 0.01 is the 1 degree step again.
  const double step = d.timeFrame > 30.0 ? 0.02 : d.timeFrame / 1000.0;
  EXPECT_NEAR(d.values[yaw_speed] * step, 1.0, 1e-3);
  sendOne(custom);
  ASSERT_TRUE(reader.read(d));
  // The 0.5 rad at offset 84 is 28.65 degrees, and this format's yaw is offset by 90, giving about
  // -61.35.
  EXPECT_NEAR(d.values[yaw_position], 0.5f * kRadToDeg - 90, 1e-9) << "the 96-byte path as before";
  EXPECT_EQ(d.values[lateral_speed], 0.0);
  const double afterCustom = d.values[yaw_position];
  // Matches neither the 96-byte nor the 264-byte format.
  sendOne(Bytes(200, 0));
  EXPECT_TRUE(reader.read(d)) << "any other length still counts";
  EXPECT_EQ(d.values[yaw_position], afterCustom) << "but writes no channel";
  // Nothing is waiting any more, so there is no update to report.
  EXPECT_FALSE(reader.read(d));
}

Bytes f1_25MotionEx(float rollRate) {
  Bytes b(kF1MotionExLength25, 0);
  const std::uint16_t format = 2025;
  // The packet begins with its 16-bit format year.
  std::memcpy(b.data(), &format, 2);
  putF32(b, 173, rollRate);
  putF32(b, 237, 0.01f);  // chassis pitch, F1 25's own field
  return b;
}

TEST(F1Reader, TakesF1_25Packets) {
  F1Reader reader;
  Opened<F1Reader> port(reader);
  ASSERT_TRUE(port.ok);
  Sender sender;
  Bytes motion(kF1MotionLength, 0);
  const std::uint16_t format = 2025;
  std::memcpy(motion.data(), &format, 2);
  putF32(motion, kF1HeaderLength + 48, 0.25f);  // the player's (car 0) yaw
  // Both packets wait before the single read below. Each fills a different channel, so the read
  // must take the two of them to pass.
  sender.send(kF1Port, motion);
  sender.send(kF1Port, f1_25MotionEx(0.5f));
  settle();
  GameData d;
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.25f * kRadToDeg, 1e-9);
  // The roll rate is negated: 0.5 rad/s becomes about -28.65 degrees per second.
  EXPECT_NEAR(d.values[roll_speed], -0.5f * kRadToDeg, 1e-9);
  EXPECT_FALSE(reader.read(d));
}

// Sets the race flag at offset 0, the engine speed at 16 and the yaw at 56; the rest stays zero,
// which leaves the car level and at rest. The length selects the variant.
Bytes forza(std::size_t length, std::int32_t raceOn, float yawRad) {
  Bytes b(length, 0);
  putI32(b, 0, raceOn);
  putF32(b, 56, yawRad);
  putF32(b, 16, 3000.0f);
  return b;
}

TEST(ForzaReader, ReadsOnlyWhileARaceIsOn) {
  ForzaReader reader;
  Opened<ForzaReader> port(reader);
  ASSERT_TRUE(port.ok);
  Sender sender;
  GameData d;
  // A whole datagram with valid values, so only the race flag can keep it out.
  sender.send(kForzaDefaultPort, forza(311, 0, 1.0f));  // menus
  settle();
  EXPECT_FALSE(reader.read(d)) << "IsRaceOn 0 is no new data";
  EXPECT_EQ(d.values[rpm], 0.0);
  EXPECT_EQ(d.timeFrame, 0.0) << "no time frame without an update";

  sender.send(kForzaDefaultPort, forza(311, 1, 0.25f));
  sender.send(kForzaDefaultPort, forza(324, 1, 0.5f));  // the Horizon variant
  sender.send(kForzaDefaultPort, forza(311, 0, 1.5f));  // paused: ignored
  // Every byte is 1, so the race field is not 0 and the short length is what is tested.
  sender.send(kForzaDefaultPort, Bytes(100, 1));        // no whole sled part
  settle();
  ASSERT_TRUE(reader.read(d)) << "every waiting datagram taken";
  // The 0.5 rad datagram replaces the 0.25 one before it, and neither the paused 1.5 nor the short
  // one after it may change the result of about 28.65 degrees.
  EXPECT_NEAR(d.values[yaw_position], 0.5f * kRadToDeg, 1e-9) << "the last race datagram holds";
  EXPECT_EQ(d.values[rpm], 3000.0);
  EXPECT_GT(d.timeFrame, 0.0);
  EXPECT_NEAR(d.values[vertica_accel_g], 9.80665, 1e-9) << "adding split, at rest";
  // The read above emptied the queue, including the datagrams it ignored.
  EXPECT_FALSE(reader.read(d));
  EXPECT_EQ(reader.groundState, 0);
}

TEST(ForzaReader, ListensOnThePortTheHostChose) {
  ForzaReader reader;
  // The port is chosen before Opened opens the reader on it.
  ASSERT_TRUE(reader.setPort(5301));
  {
    Opened<ForzaReader> port(reader);
    ASSERT_TRUE(port.ok);
    Sender sender;
    // Sent to the port the reader no longer uses. The two yaws differ, so the check below shows
    // which datagram arrived.
    sender.send(kForzaDefaultPort, forza(311, 1, 0.1f));
    sender.send(5301, forza(311, 1, 0.2f));
    settle();
    GameData d;
    ASSERT_TRUE(reader.read(d));
    EXPECT_NEAR(d.values[yaw_position], 0.2f * kRadToDeg, 1e-9);
    // No second update follows, so the datagram for the default port was not queued behind the
    // other.
    EXPECT_FALSE(reader.read(d));
  }
}

}  // namespace
}  // namespace vr::sources
