// The Gran Turismo 7 reader on loopback against a stand-in console bound
// to the console's port: nothing is probed or sent until the host sets an
// address; then the heartbeat asks for 'B', the console's encrypted
// packets are decoded whatever format it sticks to, heartbeats keep coming
// (sooner after silence), detection finds the game, and datagrams from
// another address, of a wrong magic or a short length never reach the
// record.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/stopwatch.h"
#include "platform/socket.h"
#include "sources/game_source_set.h"
#include "sources/gran_turismo_reader.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// One recorded 'C' packet (decrypted); the console cuts it to the format
// asked for.
Bytes recordedPacket() {
  std::ifstream in(std::string(VR_TESTDATA_DIR) + "/gt7/demo_C_368_turns.bin", std::ios::binary);
  Bytes all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GE(all.size(), kGt7LengthC);
  all.resize(kGt7LengthC);
  return all;
}

std::size_t lengthOf(std::uint8_t format) {
  switch (format) {
    case 'A': return kGt7LengthA;
    case '~': return kGt7LengthTilde;
    case 'C': return kGt7LengthC;
    default: return kGt7LengthB;  // 'B', and what an unknown byte gets
  }
}

// A console on 127.0.0.1: answers a heartbeat on port 33739 with a packet
// every 5 ms to the sender's port 33740, in the format of the first
// heartbeat, until none came for `timeout`.
class Console {
 public:
  explicit Console(std::chrono::milliseconds timeout = std::chrono::milliseconds(3000))
      : timeout_(timeout) {
    platform::socketLibraryStart();
    socket_ = platform::udpSocket();
    platform::setNonBlocking(socket_);
    bound_ = platform::bindAddress(socket_, platform::kLoopbackAddress, kGt7ConsolePort);
    thread_ = std::thread([this] { run(); });
  }
  ~Console() {
    stop_ = true;
    thread_.join();
    platform::closeSocket(socket_);
    platform::socketLibraryRelease();
  }
  bool bound() const { return bound_; }
  int heartbeats() const { return heartbeats_.load(); }
  int sent() const { return sent_.load(); }
  std::uint8_t format() const { return format_.load(); }
  std::vector<double> heartbeatTimes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return times_;
  }

 private:
  void run() {
    const Bytes plain = recordedPacket();
    std::uint32_t id = 1000;
    Clock::time_point last{};
    const Clock::time_point start = Clock::now();
    while (!stop_) {
      platform::waitReadable(socket_, 0, 5000);
      std::uint8_t byte = 0;
      std::uint32_t from = 0;
      std::uint16_t port = 0;
      while (platform::receiveDatagram(socket_, &byte, 1, &from, &port) == 1) {
        const auto now = Clock::now();
        if (format_ == 0 || now - last > timeout_) format_ = byte;
        last = now;
        ++heartbeats_;
        std::lock_guard<std::mutex> lock(mutex_);
        times_.push_back(std::chrono::duration<double>(now - start).count());
      }
      if (format_ == 0 || Clock::now() - last > timeout_) continue;
      Bytes p(plain.begin(), plain.begin() + static_cast<long>(lengthOf(format_)));
      std::memcpy(p.data() + gt7::kPacketId, &id, 4);
      ++id;
      encryptGranTurismo({p.data(), p.size()}, 0x5EED0000u + id);
      if (platform::sendDatagram(socket_, platform::kLoopbackAddress, kGt7ReceivePort, p.data(),
                                 static_cast<int>(p.size())) > 0)
        ++sent_;
    }
  }

  std::chrono::milliseconds timeout_;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  bool bound_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<int> heartbeats_{0}, sent_{0};
  std::atomic<std::uint8_t> format_{0};
  std::mutex mutex_;
  std::vector<double> times_;
  std::thread thread_;
};

// Reads every 2 ms until `done` or the deadline; whether `done` came.
template <class Done>
bool readUntil(GranTurismoReader& r, GameData& d, Done done, double seconds = 5.0) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    r.read(d);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

class Gt7Reader : public ::testing::Test {
 protected:
  ~Gt7Reader() override { granTurismoAddress().store(0); }
};

TEST_F(Gt7Reader, TheHostsAddressIsTakenOnlyWhenItIsOne) {
  struct Case {
    const char* text;
    bool taken;
  };
  const Case cases[] = {{"192.168.1.40", true},     {"127.0.0.1", true},
                        {nullptr, false},           {"", false},
                        {"192.168.1", false},       {"192.168.1.256", false},
                        {"ps5.local", false},       {" 10.0.0.2", false},
                        {"10.0.0.2 ", false},       {"0.0.0.0", false},
                        {"255.255.255.255", false}, {"::1", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "null");
    ASSERT_TRUE(setGranTurismoAddress("10.1.2.3"));
    EXPECT_EQ(setGranTurismoAddress(c.text), c.taken);
    std::uint32_t want = 0x0A010203;
    if (c.taken) platform::parseIpv4(c.text, want);
    EXPECT_EQ(granTurismoAddress().load(), want) << "a refused text changes nothing";
  }
}

TEST_F(Gt7Reader, NoAddressNoProbeAndNoHeartbeat) {
  Console console;
  ASSERT_TRUE(console.bound());
  GranTurismoReader reader;
  for (int i = 0; i < 5; ++i) EXPECT_FALSE(reader.probe());
  EXPECT_FALSE(reader.open());
  EXPECT_EQ(reader.heartbeatsSent, 0u);
  EXPECT_EQ(console.heartbeats(), 0);
}

TEST_F(Gt7Reader, HeartbeatAsksForBAndEveryFormatTheConsoleKeepsIsDecoded) {
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.1"));
  Console console;
  ASSERT_TRUE(console.bound());
  GranTurismoReader reader;
  // The first probe greets the console; it answers within the probe's
  // 20 ms or by the next probe.
  bool found = false;
  for (int i = 0; i < 100 && !found; ++i) found = reader.probe();
  ASSERT_TRUE(found);
  EXPECT_GE(console.heartbeats(), 1);
  EXPECT_EQ(console.format(), 'B');
  ASSERT_TRUE(reader.open());
  GameData d;
  ASSERT_TRUE(readUntil(reader, d, [&] { return d.gameTime > 0; }));
  EXPECT_GT(d.values[speed], 10.0);
  EXPECT_NEAR(d.values[longitu_speed], d.values[speed], 0.1 * d.values[speed]);
  EXPECT_NEAR(d.values[vertica_accel_g] - d.values[vertica_accel], d.values[vertica_gravi], 1e-9);
  EXPECT_EQ(reader.malformedDatagrams, 0u);
  reader.close();
}

// The console stuck to another format (another program asked first): its
// datagrams are decoded all the same, by their length.
TEST_F(Gt7Reader, AFormatAskedByAnotherProgramIsReadToo) {
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.1"));
  for (const std::uint8_t format : {'A', '~', 'C'}) {
    SCOPED_TRACE(static_cast<char>(format));
    Console console;
    ASSERT_TRUE(console.bound());
    {
      platform::SocketHandle other = platform::udpSocket();
      platform::sendDatagram(other, platform::kLoopbackAddress, kGt7ConsolePort, &format, 1);
      platform::closeSocket(other);
    }
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (console.format() != format && Clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(console.format(), format);
    GranTurismoReader reader;
    ASSERT_TRUE(reader.open());
    GameData d;
    const double before = d.gameTime;
    ASSERT_TRUE(
        readUntil(reader, d, [&] { return d.gameTime != before && d.values[speed] > 10.0; }));
    EXPECT_EQ(console.format(), format) << "the first format sticks";
    reader.close();
  }
}

// A heartbeat a second while packets flow, one every 100 ms once they
// stop (the console timed out and waits for one).
TEST_F(Gt7Reader, HeartbeatsKeepComingAndComeSoonerAfterSilence) {
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.1"));
  Console console(std::chrono::milliseconds(1500));
  ASSERT_TRUE(console.bound());
  GranTurismoReader reader;
  ASSERT_TRUE(reader.open());
  GameData d;
  // Flowing: 2.5 s of reading sends the open's heartbeat and two more (a
  // few more if the console's first packet was slow on a loaded machine),
  // never one every 100 ms, and the console never times out.
  const auto flowEnd = Clock::now() + std::chrono::milliseconds(2500);
  readUntil(
      reader, d, [&] { return Clock::now() >= flowEnd; }, 10.0);
  const int flowing = console.heartbeats();
  EXPECT_GE(flowing, 3);
  EXPECT_LE(flowing, 8);
  const int sentBefore = console.sent();
  ASSERT_TRUE(readUntil(reader, d, [&] { return console.sent() > sentBefore + 50; }));
  reader.close();

  // Silence: a reader whose console sends nothing (another address set
  // afterwards, so nothing it gets is taken) sends every 100 ms.
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.2"));
  GranTurismoReader quiet;
  ASSERT_TRUE(quiet.open());
  const auto quietEnd = Clock::now() + std::chrono::milliseconds(1000);
  readUntil(
      quiet, d, [&] { return Clock::now() >= quietEnd; }, 10.0);
  EXPECT_GE(quiet.heartbeatsSent, 5u);
  EXPECT_LE(quiet.heartbeatsSent, 12u);
  quiet.close();
}

// The address a datagram from a socket bound to 127.0.0.2 shows. Linux
// shows that one; Wine's sockets have been seen to show 127.0.0.1 for it,
// and there a second sender on loopback cannot be told apart.
std::uint32_t secondLoopbackSeenAs() {
  platform::SocketHandle from = platform::udpSocket(), to = platform::udpSocket();
  std::uint32_t seen = 0;
  if (platform::bindAddress(from, 0x7F000002u, 0) &&
      platform::bindAddress(to, platform::kLoopbackAddress, 33741)) {
    const std::uint8_t byte = 1;
    platform::sendDatagram(from, platform::kLoopbackAddress, 33741, &byte, 1);
    std::uint8_t got = 0;
    std::uint16_t port = 0;
    if (platform::waitReadable(to, 2, 0) == 1) platform::receiveDatagram(to, &got, 1, &seen, &port);
  }
  platform::closeSocket(from);
  platform::closeSocket(to);
  return seen;
}

// Datagrams from another sender (a second address on loopback), with a
// wrong magic, of a short or a wrong length: none reaches the record.
TEST_F(Gt7Reader, OnlyTheConsolesGoodPacketsReachTheRecord) {
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.1"));
  const bool strangerVisible = secondLoopbackSeenAs() == 0x7F000002u;
  if (!strangerVisible)
    std::printf("note: 127.0.0.2 shows as another address here; the stranger case is left out\n");
  GranTurismoReader reader;
  ASSERT_TRUE(reader.open());
  platform::SocketHandle stranger = platform::udpSocket();
  ASSERT_TRUE(platform::bindAddress(stranger, 0x7F000002u, 0));
  platform::SocketHandle console = platform::udpSocket();
  ASSERT_TRUE(platform::bindAddress(console, platform::kLoopbackAddress, 0));
  Bytes good = recordedPacket();
  good.resize(kGt7LengthB);
  Bytes enc = good;
  ASSERT_TRUE(encryptGranTurismo({enc.data(), enc.size()}, 77));
  auto send = [](platform::SocketHandle s, const Bytes& b) {
    ASSERT_EQ(platform::sendDatagram(s, platform::kLoopbackAddress, kGt7ReceivePort, b.data(),
                                     static_cast<int>(b.size())),
              static_cast<int>(b.size()));
  };
  Bytes wrongMagic = good;
  wrongMagic[0] ^= 0xFF;
  ASSERT_TRUE(encryptGranTurismo({wrongMagic.data(), wrongMagic.size()}, 78));
  Bytes shortOne(enc.begin(), enc.begin() + 200);
  Bytes plainText = good;  // not encrypted: decrypts to noise

  GameData d;
  if (strangerVisible) send(stranger, enc);
  send(console, wrongMagic);
  send(console, shortOne);
  send(console, plainText);
  const std::uint64_t refusals = strangerVisible ? 1 : 0;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (Clock::now() < end &&
         (reader.receiver.rejectedCount() < refusals || reader.malformedDatagrams < 3)) {
    EXPECT_FALSE(reader.read(d));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(reader.receiver.rejectedCount(), refusals);
  EXPECT_EQ(reader.malformedDatagrams, 3u);
  for (int k = 1; k < kValueSlots; ++k) EXPECT_EQ(d.values[k], 0.0) << channelNames[k - 1];

  // The console's own packet is taken.
  send(console, enc);
  ASSERT_TRUE(readUntil(reader, d, [&] { return d.values[speed] > 10.0; }));
  platform::closeSocket(stranger);
  platform::closeSocket(console);
  reader.close();
}

// Detection through the game set: the console streaming is not found
// without an address, and found as GT7 once it is set; a console at
// another address than the one set is not found either.
TEST_F(Gt7Reader, DetectionFindsTheConsoleOnlyAtTheAddressSet) {
  Console console;
  ASSERT_TRUE(console.bound());
  GameSourceSet set{base::systemClock()};
  EXPECT_FALSE(set.detectGame());
  EXPECT_EQ(console.heartbeats(), 0);
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.2"));
  EXPECT_FALSE(set.detectGame()) << "the console answers from 127.0.0.1";
  ASSERT_TRUE(setGranTurismoAddress("127.0.0.1"));
  bool found = false;
  for (int i = 0; i < 20 && !found; ++i) found = set.detectGame();
  ASSERT_TRUE(found);
  EXPECT_EQ(set.getGameID(), kGt7);
  ASSERT_TRUE(set.connectGame());
  bool got = false;
  const auto end = Clock::now() + std::chrono::seconds(5);
  while (!got && Clock::now() < end) {
    got = set.readGameData();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_TRUE(got);
  EXPECT_GT(set.data.values[speed], 10.0);
  EXPECT_TRUE(set.resetGame());
}

}  // namespace
}  // namespace vr::sources
