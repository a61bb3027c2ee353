// The UDP racing readers end to end on loopback: each reader's receiver is
// opened on its game's port, datagrams are sent from a socket of our own,
// and read() takes them as its game's reader must (one per call, or all
// that wait). The decoding itself is covered by racing_udp_decoders_test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "sources/testing/loopback_sender.h"
#include "sources/beamng_reader.h"
#include "sources/dirt_rally2_reader.h"
#include "sources/f1_reader.h"
#include "sources/lfs_reader.h"
#include "sources/wrc_reader.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

constexpr double kRadToDeg = 180.0 / 3.14159265358979;

using Sender = testing::LoopbackSender;
using testing::settle;

void putF32(Bytes& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }

// The reader's receiver bound to its port for the test, given back after.
template <typename Reader>
struct Opened {
  Opened(Reader& r, int port) : reader(r) { ok = r.receiver.open(port); }
  ~Opened() { reader.receiver.close(); }
  Reader& reader;
  bool ok = false;
};

Bytes f1Motion(float yawRad) {
  Bytes b(kF1MotionLength, 0);
  const std::uint16_t format = 2024;
  std::memcpy(b.data(), &format, 2);
  b[27] = 255;
  putF32(b, kF1HeaderLength + 48, yawRad);
  putF32(b, kF1HeaderLength + 44, -0.5f);  // half a g upwards
  return b;
}

TEST(F1Reader, TakesEveryWaitingDatagramInOneCall) {
  F1Reader reader;
  Opened<F1Reader> port(reader, kF1Port);
  ASSERT_TRUE(port.ok);
  Sender sender;
  GameData d;
  EXPECT_FALSE(reader.read(d)) << "nothing sent yet";
  EXPECT_EQ(reader.data, &d);
  const double idleFrame = d.timeFrame;
  EXPECT_GT(idleFrame, 0.0) << "the time frame runs on every call";

  for (float yaw : {0.1f, 0.2f, 0.3f}) sender.send(kF1Port, f1Motion(yaw));
  sender.send(kF1Port, Bytes(50, 7));  // another packet kind, ignored
  settle();
  EXPECT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.3f * kRadToDeg, 1e-9) << "the last one holds";
  EXPECT_NEAR(d.values[vertica_accel], 0.5 * 9.80665, 1e-9);
  EXPECT_NEAR(d.values[vertica_accel_g], 1.5 * 9.80665, 1e-4) << "adding split, level";
  EXPECT_FALSE(reader.read(d)) << "all were taken";
  EXPECT_EQ(reader.malformedDatagrams, 1u) << "the 50 bytes carry no known packet format";

  sender.send(kF1Port, Bytes(300, 0));  // an unknown length still counts
  Bytes oldFormat = f1Motion(0.9f);
  oldFormat[0] = 2022 & 0xFF;
  oldFormat[1] = 2022 >> 8;
  sender.send(kF1Port, oldFormat);  // a motion packet of a format not read
  settle();
  EXPECT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.3f * kRadToDeg, 1e-9) << "never decoded";
  EXPECT_EQ(reader.malformedDatagrams, 3u);
  sender.send(kF1Port, Bytes{1});
  settle();
  EXPECT_FALSE(reader.read(d)) << "a single byte is no datagram";
  EXPECT_EQ(reader.groundState, 0);
}

// A backlog is taken as its newest datagram in one call, and a datagram of
// neither of the game's two lengths still counts as new data.
TEST(DirtRally2Reader, NewestDatagramPerCallAnyLengthCounts) {
  DirtRally2Reader reader;
  Opened<DirtRally2Reader> port(reader, kDirtRally2Port);
  ASSERT_TRUE(port.ok);
  Sender sender;
  Bytes first(kDirtRally2Length, 0), second(kDirtRally2Length, 0);
  putF32(first, 84, 0.5f);
  putF32(second, 84, -0.5f);
  sender.send(kDirtRally2Port, first);
  sender.send(kDirtRally2Port, second);
  settle();
  GameData d;
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], -0.5f * kRadToDeg - 90, 1e-9);
  EXPECT_GT(d.timeFrame, 0.0);
  EXPECT_EQ(reader.skippedDatagrams, 1u);
  EXPECT_FALSE(reader.read(d));
  sender.send(kDirtRally2Port, Bytes(200, 0));  // neither of the game's two kinds
  settle();
  EXPECT_TRUE(reader.read(d)) << "a packet of another length is new data";
  EXPECT_NEAR(d.values[yaw_position], -0.5f * kRadToDeg - 90, 1e-9) << "but writes no channel";
  EXPECT_FALSE(reader.read(d));
}

Bytes wrcLevel(float vx) {
  Bytes b(kWrcMinLength, 0);
  putF32(b, 61, vx);
  putF32(b, 85 + 4, 1);   // B = (0, 1, 0)
  putF32(b, 97, 1);       // C = (1, 0, 0)
  putF32(b, 109 + 4, 1);  // F = (0, 1, 0): roll 0
  return b;
}

TEST(WrcReader, ShortDatagramIsNoUpdate) {
  WrcReader reader;
  Opened<WrcReader> port(reader, kWrcPort);
  ASSERT_TRUE(port.ok);
  Sender sender;
  sender.send(kWrcPort, Bytes(kWrcMinLength - 1, 0));
  settle();
  GameData d;
  EXPECT_FALSE(reader.read(d));
  EXPECT_EQ(d.timeFrame, 0.0) << "no time frame for a datagram not taken";
  EXPECT_EQ(reader.malformedDatagrams, 1u);
  sender.send(kWrcPort, Bytes(kWrcMinLength - 1, 0));
  sender.send(kWrcPort, wrcLevel(12.5f));
  settle();
  ASSERT_TRUE(reader.read(d)) << "the good datagram behind a short one, in the same call";
  EXPECT_EQ(reader.malformedDatagrams, 2u);
  EXPECT_EQ(d.values[lateral_speed], 12.5);
  EXPECT_GT(d.timeFrame, 0.0);
  EXPECT_EQ(reader.previous.values[lateral_speed], 12.5);
  EXPECT_NEAR(d.values[vertica_accel_g], 9.80665, 1e-4) << "adding split, level";
  EXPECT_FALSE(reader.read(d));
}

TEST(BeamNgReader, UntaggedDatagramChangesNothingButCounts) {
  BeamNgReader reader;
  Opened<BeamNgReader> port(reader, kBeamNgPort);
  ASSERT_TRUE(port.ok);
  Sender sender;
  Bytes tagged(kBeamNgLength, 0);
  std::memcpy(tagged.data(), "BNG1", 4);
  putF32(tagged, 16, 4.0f);
  Bytes untagged = tagged;
  untagged[0] = 'X';
  putF32(untagged, 16, 99.0f);
  sender.send(kBeamNgPort, tagged);
  sender.send(kBeamNgPort, untagged);
  settle();
  GameData d;
  ASSERT_TRUE(reader.read(d));
  EXPECT_EQ(d.values[lateral_speed], -4.0) << "the tagged one applied, the other ignored";
  EXPECT_EQ(reader.malformedDatagrams, 1u);
  sender.send(kBeamNgPort, untagged);
  settle();
  EXPECT_TRUE(reader.read(d));
  EXPECT_EQ(d.values[lateral_speed], -4.0);
  EXPECT_EQ(reader.malformedDatagrams, 2u);
  EXPECT_NEAR(d.values[vertica_accel_g], 9.80665, 1e-9) << "adding split, at rest";
  EXPECT_FALSE(reader.read(d));
}

Bytes lfsDatagram(std::size_t length, float heading) {
  Bytes b(length, 0);
  std::memcpy(b.data(), "LFST", 4);
  putF32(b, 24, heading);
  return b;
}

TEST(LfsReader, ShortFirstDatagramIsSkippedAndAShortLaterOneEndsTheCall) {
  LfsReader reader;
  Opened<LfsReader> port(reader, kLfsPort);
  ASSERT_TRUE(port.ok);
  Sender sender;
  sender.send(kLfsPort, Bytes(100, 0));
  sender.send(kLfsPort, lfsDatagram(kLfsLength, 0.25f));
  sender.send(kLfsPort, lfsDatagram(kLfsLength + 20, 0.5f));
  sender.send(kLfsPort, Bytes(64, 0));                    // ends the call
  sender.send(kLfsPort, lfsDatagram(kLfsLength, 0.75f));  // left for the next
  settle();
  GameData d;
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.5f * kRadToDeg, 1e-9);
  EXPECT_EQ(std::memcmp(reader.lastDatagram, lfsDatagram(kLfsLength + 20, 0.5f).data(), kLfsLength),
            0);
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.75f * kRadToDeg, 1e-9);
  EXPECT_FALSE(reader.read(d));

  // Full length without the "LFST" header: counted, changes nothing.
  Bytes untagged = lfsDatagram(kLfsLength, 1.5f);
  untagged[0] = 'X';
  sender.send(kLfsPort, untagged);
  settle();
  EXPECT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[yaw_position], 0.75f * kRadToDeg, 1e-9);
  EXPECT_EQ(reader.malformedDatagrams, 1u);
}

}  // namespace
}  // namespace vr::sources
