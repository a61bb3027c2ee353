// UdpReceiver on loopback: open, probe and close with their log lines and
// printed messages, the non-blocking receive, and the sender filter.
#include "sources/udp_receiver.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>

#include "platform/folders.h"
#include "platform/socket.h"
#include "platform/testing/wait_for.h"
#include "sources/testing/game_fixtures.h"

namespace vr::sources {
namespace {

using testing::UdpSender;

constexpr std::uint16_t kPort = 4321;  // the test holds the lock udp4321

std::string logPath() {
  return base::ErrorLog::logFolder() + platform::pathSeparator() + "errorlog.txt";
}

std::string logText() {
  std::ifstream f(logPath(), std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Log text appended since construction.
class LogTail {
 public:
  LogTail() : start_(logText().size()) {}
  std::string text() const { return logText().substr(start_); }

 private:
  std::size_t start_;
};

// The lines appear in this order (other tests may interleave theirs).
void expectInOrder(const std::string& text, const std::vector<std::string>& lines) {
  std::size_t pos = 0;
  for (const auto& l : lines) {
    const std::size_t at = text.find(l, pos);
    ASSERT_NE(at, std::string::npos) << "missing or out of order: " << l << "\nin:\n" << text;
    pos = at + l.size();
  }
}

// A socket of our own holding a port, as another program would.
struct PortHolder {
  explicit PortHolder(std::uint16_t port) {
    platform::socketLibraryStart();
    s = platform::udpSocket();
    bound = platform::bindAnyInterface(s, port);
  }
  ~PortHolder() {
    platform::closeSocket(s);
    platform::socketLibraryRelease();
  }
  platform::SocketHandle s;
  bool bound;
};

TEST(UdpReceiver, OpenLogsReceivesNothingAtOnceThenTakesADatagramAndCloses) {
  LogTail log;
  UdpReceiver r;
  ASSERT_TRUE(r.open(kPort));
  EXPECT_EQ(r.receive(), 0) << "nothing waiting must not block";

  const char msg[] = "DATA*hello";
  testing::sendDatagramTo(kPort, msg, sizeof msg);
  int n = 0;
  for (int i = 0; i < 200 && n == 0; ++i) {
    n = r.receive();
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(n, static_cast<int>(sizeof msg));
  EXPECT_EQ(std::memcmp(r.buffer, msg, sizeof msg), 0);
  EXPECT_EQ(r.senderAddress >> 24, 127u);
  EXPECT_EQ(r.close(), 0);

  // The port is free again once closed.
  PortHolder after(kPort);
  EXPECT_TRUE(after.bound);
  expectInOrder(log.text(), {"[INFO] [", "] Udp class init\r\n", "] Opening port: 4321\r\n",
                             "] Port 4321 opened successfully.\r\n", "] Port closed.\r\n"});
}

TEST(UdpReceiver, OpenOnAHeldPortFailsWithTheBindError) {
  PortHolder holder(kPort);
  ASSERT_TRUE(holder.bound);
  LogTail log;
  UdpReceiver r;
  EXPECT_FALSE(r.open(kPort));
  const std::string text = log.text();
  expectInOrder(text,
                {"] Opening port: 4321\r\n", "[ERROR] [", "] Binding socket failed with error: "});
  // A real error number follows the text.
  const std::size_t at = text.find("Binding socket failed with error: ");
  const std::string code = text.substr(at + 34, text.find('\r', at) - at - 34);
  ASSERT_FALSE(code.empty());
  EXPECT_GT(std::stol(code), 0);
  EXPECT_EQ(text.find("opened successfully"), std::string::npos);
}

TEST(UdpReceiver, ProbeSeesASenderAndReportsASilentPort) {
  UdpReceiver r;
  EXPECT_EQ(r.probe(kPort), 0) << "silent port";
  {
    // One probe looks for 20 ms; on a loaded machine the sender's thread
    // may not get to send inside one window, so detection's next pass (here
    // the next probe) sees it.
    UdpSender game(kPort);
    EXPECT_TRUE(platform::testing::waitFor([&] { return r.probe(kPort) == 1; }));
  }
  // The probe gave the port back: it can be bound at once.
  {
    PortHolder after(kPort);
    EXPECT_TRUE(after.bound);
  }
  EXPECT_EQ(r.probe(kPort), 0) << "sender gone";
}

TEST(UdpReceiver, ProbeCountsADatagramLongerThanItsReceive) {
  UdpReceiver r;
  UdpSender game(kPort, std::vector<std::uint8_t>(6000, 0xAB));
  EXPECT_EQ(r.probe(kPort), 1);
}

TEST(UdpReceiver, ProbeOnAHeldPortPrintsTheBindErrorAndKeepsItsLastResult) {
  UdpReceiver r;
  {
    UdpSender game(kPort);
    ASSERT_EQ(r.probe(kPort), 1);
  }
  PortHolder holder(kPort);
  ASSERT_TRUE(holder.bound);
  ::testing::internal::CaptureStdout();
  const int seen = r.probe(kPort);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(seen, 1) << "previous dataSeen is reported when the bind fails";
  EXPECT_EQ(out.rfind("bind socket failed with error: ", 0), 0u) << out;
}

TEST(UdpReceiver, ASecondCloseDoesNotCloseASocketThatReusedTheNumber) {
  UdpReceiver r;
  ASSERT_TRUE(r.open(kPort));
  r.close();
  // Whatever the system hands out next may carry the old number.
  PortHolder other(kPort + 1);
  ASSERT_TRUE(other.bound);
  r.close();
  // Still ours: it can receive what is sent to it.
  const char msg[] = "x";
  testing::sendDatagramTo(kPort + 1, msg, 1);
  EXPECT_EQ(platform::waitReadable(other.s, 1, 0), 1);
}

TEST(UdpReceiver, ReceiveTruncatesAnOversizedDatagramToTheBuffer) {
  UdpReceiver r;
  ASSERT_TRUE(r.open(kPort));
  std::vector<std::uint8_t> big(9000, 0x5A);
  testing::sendDatagramTo(kPort, big.data(), static_cast<int>(big.size()));
  int n = 0;
  for (int i = 0; i < 200 && n == 0; ++i) {
    n = r.receive();
    if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(n, kReceiveBufferSize);
  r.close();
}

constexpr std::uint32_t ip(unsigned a, unsigned b, unsigned c, unsigned d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(SenderFilter, AcceptsLoopbackAndOnLinkSendersOnly) {
  const AcceptedNet lan[] = {
      {ip(192, 168, 1, 20), ip(255, 255, 255, 0)},  // the rig PC's LAN
      {ip(10, 8, 0, 5), ip(255, 255, 0, 0)},        // a second adapter
      {ip(100, 64, 9, 9), 0},                       // no prefix known: itself only
  };
  struct Case {
    std::uint32_t sender;
    const AcceptedNet* nets;
    std::size_t count;
    bool accepted;
  } cases[] = {
      {ip(127, 0, 0, 1), nullptr, 0, true},      // loopback, even without interfaces
      {ip(127, 1, 2, 3), nullptr, 0, true},      // all of 127/8
      {ip(192, 168, 1, 77), lan, 3, true},       // game PC on the same LAN
      {ip(192, 168, 1, 20), lan, 3, true},       // our own address
      {ip(192, 168, 2, 77), lan, 3, false},      // the next subnet
      {ip(10, 8, 200, 1), lan, 3, true},         // inside the /16
      {ip(10, 9, 0, 1), lan, 3, false},          // just outside it
      {ip(100, 64, 9, 9), lan, 3, true},         // an address with no prefix
      {ip(100, 64, 9, 10), lan, 3, false},       // ... is not a whole network
      {ip(8, 8, 8, 8), lan, 3, false},           // the Internet
      {ip(192, 168, 1, 77), nullptr, 0, false},  // no interfaces listed
      {0, lan, 3, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(senderAccepted(c.sender, c.nets, c.count), c.accepted) << std::hex << c.sender;
}

}  // namespace
}  // namespace vr::sources
