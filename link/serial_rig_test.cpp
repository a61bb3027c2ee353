// The serial port, port discovery and identification against rigsim on
// ptys (tests/with_rigsim.sh): COM7 is a CH340, COM5 an FT232 answering
// value 2 with its check value, COM12 a silent FT232, COM8 a PL2303
// (unsupported), COM9 has no USB identity. Natively the identities come from the port directory,
// under Wine from the registry; the code path is the real one in both.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "link/frame_codec.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/port_discovery.h"
#include "link/rig_test_support.h"
#include "link/controller_port.h"

namespace vr::link {
namespace {

using rigtest::setReply;

// The link the tests drive; the loop thread and the waits reach it.
LinkState link;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Asks rigsim on the open link port for its counts.
std::map<std::string, std::string> askReport() {
  auto frame = rigtest::commandFrame("report");
  sealMessage(frame);
  link.port.write(frame.data(), frame.size());
  std::uint8_t head[4] = {};
  if (link.port.read(head, 4) != 4) return {};
  const std::size_t len = static_cast<std::size_t>(head[2] | (head[3] << 8)) + 2;
  std::vector<std::uint8_t> all(head, head + 4);
  all.resize(4 + len);
  if (link.port.read(all.data() + 4, len) != len) return {};
  return rigtest::parseReport(all.data(), all.size());
}

std::map<std::string, std::string> reportOf(std::int32_t port) {
  closeLinkPort(link);
  if (!openLinkPort(link, port)) return {};
  link.port.purgeInput();
  auto r = askReport();
  closeLinkPort(link);
  return r;
}

class SerialRig : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(rigtest::rigDir().empty()) << "run through tests/with_rigsim.sh";
    closeLinkPort(link);
    for (const char* p : {"COM5", "COM7", "COM8", "COM9", "COM12"}) setReply(p, "");
    // The scan belongs to a running, active loop with autoconnect on.
    link.interfaceThreadRunning = true;
    link.interfaceActive = true;
    link.autoconnectEnabled = true;
    link.controllerAnswering = false;
    link.networkPeerActive = false;
    link.controllerTxQueue.clear();
    link.networkTxQueue.clear();
  }
  void TearDown() override {
    closeLinkPort(link);
    link.interfaceThreadRunning = false;
    link.autoconnectEnabled = false;
    link.controllerTxQueue.clear();
    link.networkTxQueue.clear();
  }
};

TEST_F(SerialRig, OpenSequenceTalksToThePtyAndCloseEndsIt) {
  ASSERT_EQ(openLinkPort(link, 7), 1);
  EXPECT_TRUE(link.port.isOpen());
  link.port.purgeInput();
  link.port.write(kIdentifyRequest.data(), kIdentifyRequest.size());
  std::array<std::uint8_t, 8> reply{};
  ASSERT_EQ(link.port.read(reply.data(), reply.size()), 8u);
  EXPECT_EQ(reply, kStandardPortReply);

  // Two requests, two replies waiting in the driver.
  link.port.write(kIdentifyRequest.data(), kIdentifyRequest.size());
  link.port.write(kIdentifyRequest.data(), kIdentifyRequest.size());
  std::uint32_t waiting = 0;
  for (int i = 0; i < 100 && waiting < 16; ++i, sleepMs(5)) waiting = link.port.waitingBytes();
  EXPECT_EQ(waiting, 16u);
  link.port.purgeInput();
  EXPECT_EQ(link.port.waitingBytes(), 0u);

  link.portIdentified = true;
  EXPECT_EQ(closeLinkPort(link), 1);
  EXPECT_FALSE(link.portIdentified);
  EXPECT_FALSE(link.port.isOpen());
  try {
    link.port.waitingBytes();
    ADD_FAILURE() << "waiting bytes on a closed port did not throw";
  } catch (const CSerialException& e) {
    EXPECT_NE(e.errorCode(), 0u);
  }
  EXPECT_THROW(link.port.write(kIdentifyRequest.data(), 8), CSerialException);
  EXPECT_EQ(closeLinkPort(link), 1);  // closing a closed port is harmless
}

TEST_F(SerialRig, AnUnlistedPortFailsAtTheDeviceCheckAndKeepsTheOpenPort) {
  ASSERT_EQ(openLinkPort(link, 7), 1);
  testing::internal::CaptureStdout();
  EXPECT_EQ(openLinkPort(link, 99), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Serialexception when open port. , Error:", 0), 0u) << out;
  EXPECT_NE(out, "Serialexception when open port. , Error:0\n");
  // The device check comes before the old handle is closed.
  EXPECT_TRUE(link.port.isOpen());
}

TEST_F(SerialRig, TwoDigitPortNumbersNeedNoOtherHandling) {
  if (std::getenv("VR_UNDER_WINE"))
    GTEST_SKIP() << "Wine's GetDefaultCommConfigW accepts only COM1 to COM9 (error 1010)";
  ASSERT_EQ(openLinkPort(link, 12), 1);
  EXPECT_TRUE(link.port.isOpen());
}

TEST_F(SerialRig, EnumerationListsEveryRegisteredPort) {
  std::vector<std::uint32_t> ports;
  ASSERT_TRUE(enumeratePorts(ports));
  for (std::uint32_t n : {5u, 7u, 8u, 9u, 12u})
    EXPECT_NE(std::find(ports.begin(), ports.end(), n), ports.end()) << "COM" << n;
}

TEST_F(SerialRig, IdentityNeedsASupportedAdapterWhoseNameHoldsThePort) {
  struct Case {
    const char* port;
    bool expected;
  };
  const Case cases[] = {
      {"COM7", true},  {"COM5", true},
      {"COM12", true}, {"COM1", true},  // found inside the friendly name of COM12
      {"COM8", false}, {"COM9", false},
      {"COM0", false}, {"com7", false},
  };
  for (const Case& c : cases) EXPECT_EQ(checkUsbIdentity(c.port), c.expected) << c.port;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(checkUsbIdentity("COM8"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("vid wrong \n\r"), std::string::npos);
}

TEST_F(SerialRig, ScanAcceptsBothReplyValuesAndSkipsLateGarbage) {
  struct Case {
    const char* com7;
    const char* com5;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"reply=1", "reply=none", 1},
      {"reply=1 crc", "reply=none", 1},
      {"reply=2", "reply=none", 1},
      {"reply=none", "reply=2 crc", 1},
      {"reply=1 garbage=5", "reply=none", 1},
      // Later than 10 ms after the second request: fewer than 8 bytes wait.
      {"reply=1 delay=80", "reply=none", 0},
      {"reply=3", "reply=none", 0},
      {"reply=none", "reply=none", 0},
  };
  for (const Case& c : cases) {
    setReply("COM7", c.com7);
    setReply("COM5", c.com5);
    link.controllerTxQueue.clear();
    testing::internal::CaptureStdout();
    const std::int32_t result = scanPorts(link);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.expected) << c.com7 << " / " << c.com5 << "\n" << out;
    EXPECT_EQ(link.portIdentified.load(), c.expected == 1);
    EXPECT_EQ(link.port.isOpen(), c.expected == 1);
    EXPECT_NE(out.find("COM7 "), std::string::npos);
    if (c.expected == 1) {
      ASSERT_EQ(link.controllerTxQueue.size(), 2u);
      Message m;
      ASSERT_TRUE(link.controllerTxQueue.takeFront(m));
      EXPECT_EQ(m, (Message{0xF9, 0xF9, 0x04, 0x00, 0x01, 0x00, 0x0A, 0x0D}));
      ASSERT_TRUE(link.controllerTxQueue.takeFront(m));
      EXPECT_EQ(m, (Message{0xF9, 0xF9, 0x02, 0x00, 0x01, 0x00, 0x0A, 0x0D}));
    } else {
      EXPECT_TRUE(link.controllerTxQueue.empty());
    }
    closeLinkPort(link);
  }
}

TEST_F(SerialRig, ScanNeverOpensAPortWithoutASupportedIdentity) {
  setReply("COM7", "reply=none");
  setReply("COM5", "reply=none");
  for (std::int32_t p : {5, 7, 8, 9}) {
    ASSERT_EQ(reportOf(p).count("requests"), 1u) << "COM" << p;
  }
  // reset the counts through each port, then scan
  for (std::int32_t p : {5, 7, 8, 9}) {
    ASSERT_EQ(openLinkPort(link, p), 1);
    auto f = rigtest::commandFrame("reset");
    sealMessage(f);
    link.port.write(f.data(), f.size());
    closeLinkPort(link);
  }
  sleepMs(50);
  EXPECT_EQ(scanPorts(link), 0);
  EXPECT_EQ(rigtest::count(reportOf(8), "requests"), 0);
  EXPECT_EQ(rigtest::count(reportOf(9), "requests"), 0);
  EXPECT_EQ(rigtest::count(reportOf(7), "requests"), 2);  // asked twice, no answer
  EXPECT_EQ(rigtest::count(reportOf(5), "requests"), 2);
}

TEST_F(SerialRig, ScanPurgesAReplyThatWaitedBeforeItsRequest) {
  // The standard-port connection reads one of the two replies; the other
  // stays in the pty's input after the port is closed.
  link.standardPortNumber = 7;
  ASSERT_EQ(connectStandardPort(link), 1);
  closeLinkPort(link);
  setReply("COM7", "reply=none");
  setReply("COM5", "reply=none");
  EXPECT_EQ(scanPorts(link), 0);  // a stale reply must not identify a silent device
  EXPECT_FALSE(link.portIdentified);
}

TEST_F(SerialRig, ScanStopsWhenAutoconnectGoesOff) {
  link.autoconnectEnabled = false;
  EXPECT_EQ(scanPorts(link), 0);
  EXPECT_FALSE(link.port.isOpen());
}

TEST_F(SerialRig, StandardPortWaitsForItsReplyAndAcceptsOnlyValueOne) {
  struct Case {
    std::int32_t port;
    const char* reply;
    std::int32_t expected;
    const char* printed;
  };
  const Case cases[] = {
      {7, "reply=1 delay=80", 1, "opened....id correct. \n"},
      {7, "reply=1 crc", 0, "opened.... wrong id"},
      {5, "", 0, "opened.... wrong id"},  // value 2
      {8, "", 0, "fail vid.."},
      {0, "", 0, "fail vid.."},
  };
  for (const Case& c : cases) {
    setReply(comPortName(c.port), c.reply);
    link.standardPortNumber = c.port;
    testing::internal::CaptureStdout();
    EXPECT_EQ(connectStandardPort(link), c.expected) << c.port << " " << c.reply;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.printed), std::string::npos) << out;
    EXPECT_EQ(link.portIdentified.load(), c.expected == 1);
    EXPECT_EQ(link.port.isOpen(), c.expected == 1);
    // Identified already: nothing is done.
    if (c.expected == 1) {
      EXPECT_EQ(connectStandardPort(link), 0);
    }
    closeLinkPort(link);
  }
}

TEST_F(SerialRig, StandardPortPurgesOldBytesAndTimesOutOnSilence) {
  // Leave stray bytes in the pty's input: rigsim sends them to an open port
  // that is then closed unread.
  ASSERT_EQ(openLinkPort(link, 7), 1);
  link.port.purgeInput();
  auto f = rigtest::commandFrame("garbage 11");
  sealMessage(f);
  link.port.write(f.data(), f.size());
  sleepMs(50);
  EXPECT_EQ(link.port.waitingBytes(), 11u);
  closeLinkPort(link);
  link.standardPortNumber = 7;
  EXPECT_EQ(connectStandardPort(link), 1);
  closeLinkPort(link);

  setReply("COM7", "reply=none");
  testing::internal::CaptureStdout();
  EXPECT_EQ(connectStandardPort(link), 0);  // the 10 s read time-out
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("opened..Serialexception when open port. , Error:"), std::string::npos) << out;
  EXPECT_FALSE(link.port.isOpen());
}

}  // namespace
}  // namespace vr::link
