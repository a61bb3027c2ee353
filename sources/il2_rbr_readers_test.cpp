// The IL-2 and RBR readers on loopback: each reader's receiver on its
// game's port, datagrams from a socket of our own; read() takes every
// datagram waiting and applies the newest its decoder accepts (a wrong
// id, a short or broken datagram never reaches the rig, and counts as
// malformed).
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "sources/il2_reader.h"
#include "sources/rbr_reader.h"
#include "sources/testing/loopback_sender.h"
#include "sources/testing/motion_packets.h"

namespace vr::sources {
namespace {

using namespace base;
using testing::settle;

using testing::Opened;

TEST(Il2Reader, TakesEveryWaitingPacketAndCountsOnlyMotionPackets) {
  Il2Reader reader;
  EXPECT_EQ(reader.game().port, kIl2Port);
  EXPECT_NE(kIl2Port, 4321) << "X-Plane's";
  Opened<Il2Reader> port(reader);
  ASSERT_TRUE(port.ok);
  testing::LoopbackSender sender;
  GameData d;
  EXPECT_FALSE(reader.read(d)) << "nothing sent yet";
  EXPECT_EQ(reader.data, &d);

  testing::Il2Fields f;
  for (double pitch : {0.01, 0.02, 0.03}) {
    f.pitch = pitch;
    sender.send(kIl2Port, testing::il2Packet(f));
  }
  settle();
  ASSERT_TRUE(reader.read(d));
  EXPECT_NEAR(d.values[pitch_position], 0.03 * 180 / 3.14159265358979, 1e-5) << "the newest";
  EXPECT_EQ(reader.skippedDatagrams, 2u);
  EXPECT_GT(d.timeFrame, 0.0);
  EXPECT_FALSE(reader.read(d)) << "all were taken";

  const GameData before = d;
  testing::Packet wrongId = testing::il2Packet(f);
  wrongId[3] = 0;
  testing::Packet broken = testing::il2Packet(f);
  testing::putFloat(broken, il2::kSpin, std::numeric_limits<double>::infinity());
  sender.send(kIl2Port, wrongId);
  sender.send(kIl2Port, testing::il2Packet(f, 40));
  sender.send(kIl2Port, broken);
  settle();
  EXPECT_FALSE(reader.read(d)) << "none of them is new data";
  EXPECT_EQ(std::memcmp(before.values, d.values, sizeof d.values), 0);
  EXPECT_EQ(reader.malformedDatagrams, 3u);
  EXPECT_EQ(reader.groundState, 0);
}

TEST(RbrReader, TakesNewStepsOnlyAndKeepsTheLastStepAcrossAReconnection) {
  RbrReader reader;
  EXPECT_EQ(reader.game().port, kRbrPort);
  testing::RbrFields f;
  testing::LoopbackSender sender;
  GameData d;
  {
    Opened<RbrReader> port(reader);
    ASSERT_TRUE(port.ok);
    for (std::uint32_t step : {10u, 11u, 11u}) {
      f.steps = step;
      f.velocity[0] = step;
      sender.send(kRbrPort, testing::rbrPacket(f));
    }
    settle();
    ASSERT_TRUE(reader.read(d));
    EXPECT_EQ(reader.lastSteps, 11u);
    EXPECT_EQ(d.values[longitu_speed], 11);
    sender.send(kRbrPort, testing::rbrPacket(f, 600));
    sender.send(kRbrPort, testing::rbrPacket(f));  // step 11 once more
    settle();
    EXPECT_FALSE(reader.read(d)) << "a short datagram and a repeated step";
    EXPECT_EQ(reader.malformedDatagrams, 1u) << "the short one; a repeat is not malformed";
  }
  Opened<RbrReader> again(reader);
  ASSERT_TRUE(again.ok);
  sender.send(kRbrPort, testing::rbrPacket(f));
  settle();
  EXPECT_FALSE(reader.read(d)) << "the plug-in repeating its last step after a reconnection";
  f.steps = 2;  // the stage restarted
  sender.send(kRbrPort, testing::rbrPacket(f));
  settle();
  EXPECT_TRUE(reader.read(d));
  EXPECT_EQ(reader.lastSteps, 2u);
}

}  // namespace
}  // namespace vr::sources
