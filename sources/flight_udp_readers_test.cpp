// The UDP flight readers end to end on loopback: each reader's receiver is
// opened on its game's port, datagrams are sent from a socket of our own,
// and read() takes them one per call with the time frame. The decoding
// itself is covered by flight_decoders_test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "sources/testing/loopback_sender.h"
#include "sources/condor_reader.h"
#include "sources/dcs_reader.h"
#include "sources/xplane_reader.h"

namespace vr::sources {
namespace {

using namespace base;

using Sender = testing::LoopbackSender;
using testing::settle;

std::string xplaneDatagram(std::int32_t set, std::vector<float> v) {
  std::string b = "DATA*";
  b.append(reinterpret_cast<const char*>(&set), 4);
  v.resize(8);
  b.append(reinterpret_cast<const char*>(v.data()), 32);
  return b + '\0';  // 42 bytes: a lone record of 41 would count as nothing
}

template <typename Reader>
void checkOneDatagramPerCall(Reader& reader, int port, const std::string& shortOne,
                             const std::string& good, int slot, double expected) {
  Sender sender;
  GameData data;
  ASSERT_TRUE(reader.receiver.open(port));
  EXPECT_FALSE(reader.read(data)) << "nothing waiting";
  EXPECT_EQ(reader.data, &data);

  sender.send(port, good);
  settle();
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[slot], expected, 1e-4);
  const double firstFrame = data.timeFrame;
  EXPECT_GT(firstFrame, 0.0);

  // A too-short datagram is consumed and counts as nothing, even though a
  // good one waits behind it; the next call takes that one.
  sender.send(port, shortOne);
  sender.send(port, good);
  settle();
  data.values[slot] = 0;
  EXPECT_FALSE(reader.read(data));
  EXPECT_EQ(data.values[slot], 0.0);
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[slot], expected, 1e-4);
  EXPECT_GE(data.timeFrame, 30.0) << "the interval since the last accepted datagram";
  EXPECT_LT(data.timeFrame, 10000.0);
  EXPECT_FALSE(reader.read(data));
  reader.receiver.close();
}

TEST(FlightReadersUdp, XPlane) {
  XPlaneReader reader;
  checkOneDatagramPerCall(reader, kXPlanePort, xplaneDatagram(17, {1, 2, 3}).substr(0, 41),
                          xplaneDatagram(17, {4.5f, 1, 30.5f}), pitch_position, 4.5);
}

TEST(FlightReadersUdp, Dcs) {
  std::string good;
  for (int i = 0; i < 25; ++i) good += (i == 11 ? std::string("0.174533") : std::string("1.000000")) + " ";
  DcsReader reader;
  checkOneDatagramPerCall(reader, kDcsPort, "1", good, pitch_position, 10.0);

  // Longer than the 367-character text buffer: dropped whole, and counted.
  Sender sender;
  GameData data;
  ASSERT_TRUE(reader.receiver.open(kDcsPort));
  sender.send(kDcsPort, std::string(400 - good.size(), '0') + good);
  settle();
  EXPECT_FALSE(reader.read(data));
  EXPECT_EQ(reader.droppedTooLong, 1u);
  EXPECT_EQ(data.values[pitch_position], 0.0);
  reader.receiver.close();
}

TEST(FlightReadersUdp, Condor) {
  CondorReader reader;
  const std::string good = "pitch=0.5\r\nbank=0\r\nyaw=3.14159265358979\r\nax=1\r\nay=2\r\naz=3\r\n";
  checkOneDatagramPerCall(reader, kCondorPort, "pitch=0.9\r\n", good, pitch_position,
                          static_cast<double>(0.5f) * 180 / 3.14159265358979);
  EXPECT_FLOAT_EQ(reader.stored.value[ck_pitch], 0.5f) << "the short datagram stored nothing";
}

}  // namespace
}  // namespace vr::sources
