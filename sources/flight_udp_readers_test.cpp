// The UDP flight readers end to end on loopback: each reader's receiver is
// opened on its game's port, datagrams are sent from a socket of our own,
// and read() takes the newest one waiting with the time frame. The decoding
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

// `shortOne` fails the reader's length or signature test; `good` sets
// `slot` to `expected`, `other` to something else.
template <typename Reader>
void checkNewestDatagramPerCall(Reader& reader, int port, const std::string& shortOne,
                                const std::string& good, const std::string& other, int slot,
                                double expected) {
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

  // A too-short (or unsigned) datagram is dropped and counted, never
  // decoded; the good one behind it is taken in the same call.
  sender.send(port, shortOne);
  sender.send(port, good);
  settle();
  data.values[slot] = 0;
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[slot], expected, 1e-4);
  EXPECT_EQ(reader.malformedDatagrams, 1u);
  EXPECT_GE(data.timeFrame, 30.0) << "the interval since the last accepted datagram";
  EXPECT_LT(data.timeFrame, 10000.0);
  EXPECT_FALSE(reader.read(data));

  // A backlog (a stall of the tick): one call takes the newest, the older
  // ones are passed over, and nothing is left for the next call to replay.
  for (int i = 0; i < 20; ++i) sender.send(port, other);
  sender.send(port, shortOne);
  sender.send(port, good);
  sender.send(port, shortOne);
  settle();
  data.values[slot] = 0;
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[slot], expected, 1e-4) << "the newest good datagram";
  EXPECT_EQ(reader.skippedDatagrams, 20u);
  EXPECT_EQ(reader.malformedDatagrams, 3u);
  EXPECT_FALSE(reader.read(data)) << "no backlog left";
  reader.receiver.close();
}

TEST(FlightReadersUdp, XPlane) {
  XPlaneReader reader;
  checkNewestDatagramPerCall(reader, kXPlanePort, xplaneDatagram(17, {1, 2, 3}).substr(0, 41),
                             xplaneDatagram(17, {4.5f, 1, 30.5f}),
                             xplaneDatagram(17, {-7, 1, 30.5f}), pitch_position, 4.5);
}

// Datagrams of X-Plane's length without its "DATA" header (random bytes on
// its port, another program's output) are counted and never decoded: the
// channels keep their values whatever the bytes say.
TEST(FlightReadersUdp, XPlaneDropsDatagramsWithoutTheDataHeader) {
  XPlaneReader reader;
  Sender sender;
  GameData data;
  ASSERT_TRUE(reader.receiver.open(kXPlanePort));
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  int sent = 0;
  for (int round = 0; round < 20; ++round) {
    std::string garbage = xplaneDatagram(17, {90, 45, 30});  // a real record after the header
    for (std::size_t i = 0; i < 5; ++i) garbage[i] = static_cast<char>(next() >> 24);
    if (garbage.compare(0, 4, "DATA") == 0) garbage[0] = 'X';
    garbage += std::string(next() % 200, static_cast<char>(next() >> 24));
    sender.send(kXPlanePort, garbage);
    ++sent;
  }
  sender.send(kXPlanePort, "DATE*" + xplaneDatagram(135, {3, 3, 3}).substr(5));
  ++sent;
  settle();
  while (reader.read(data)) {
  }
  EXPECT_EQ(reader.malformedDatagrams, static_cast<std::uint64_t>(sent));
  EXPECT_EQ(data.values[pitch_position], 0.0);
  EXPECT_EQ(data.values[roll_position], 0.0);
  EXPECT_EQ(data.values[lateral_accel_g], 0.0);
  EXPECT_EQ(data.timeFrame, 0.0) << "no update was taken";
  reader.receiver.close();
}

TEST(FlightReadersUdp, Dcs) {
  std::string good;
  for (int i = 0; i < 25; ++i)
    good += (i == 11 ? std::string("0.174533") : std::string("1.000000")) + " ";
  std::string other;
  for (int i = 0; i < 25; ++i)
    other += (i == 11 ? std::string("0.500000") : std::string("1.000000")) + " ";
  DcsReader reader;
  checkNewestDatagramPerCall(reader, kDcsPort, "1", good, other, pitch_position, 10.0);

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
  const std::string good =
      "pitch=0.5\r\nbank=0\r\nyaw=3.14159265358979\r\nax=1\r\nay=2\r\naz=3\r\n";
  const std::string other =
      "pitch=0.2\r\nbank=0\r\nyaw=3.14159265358979\r\nax=1\r\nay=2\r\naz=3\r\n";
  checkNewestDatagramPerCall(reader, kCondorPort, "pitch=0.9\r\n", good, other, pitch_position,
                             static_cast<double>(0.5f) * 180 / 3.14159265358979);
  EXPECT_FLOAT_EQ(reader.stored.value[ck_pitch], 0.5f) << "the short datagram stored nothing";
}

}  // namespace
}  // namespace vr::sources
