// The interface loop against rigsim on ptys (tests/with_rigsim.sh). One loop
// runs on its own thread for the whole program, as a host runs it; the
// cases below follow one another on it. rigsim checks the check value of
// every frame the loop seals and reports its counts in FE FE frames that
// come back through readMessage.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/rig_test_support.h"
#include "link/controller_port.h"
#include "platform/shared_memory.h"
#include "platform/testing/wait_for.h"

namespace vr::link {
namespace {

using Clock = std::chrono::steady_clock;
using platform::testing::waitFor;

// The link the tests drive; the loop thread and the waits reach it.
LinkState link;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void rigCommand(const std::string& text) {
  const auto f = rigtest::commandFrame(text);
  ASSERT_EQ(sendMessage(link, f.data(), static_cast<std::int32_t>(f.size())), 1);
}

// The next message from the controller that starts with `a b`, skipping
// others; empty after 3 s.
Message nextMessage(std::uint8_t a, std::uint8_t b, int ms = 3000) {
  std::uint8_t buffer[kHostMessageMax];
  Message m;
  waitFor(
      [&] {
        const std::int32_t n = readMessage(link, buffer);
        if (n >= 2 && buffer[0] == a && buffer[1] == b) m.assign(buffer, buffer + n);
        return !m.empty();
      },
      std::chrono::milliseconds(ms));
  return m;
}

std::map<std::string, std::string> report() {
  rigCommand("report");
  const Message m = nextMessage(0xFE, 0xFE);
  return rigtest::parseReport(m.data(), m.size());
}

std::thread loopThread;

class InterfaceRig : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rigtest::setReply("COM5", "reply=none");  // only COM7 answers a scan
    ASSERT_EQ(setStandartPort(link, "USB Serial (COM7)"), 1);
    disableAutoconnect(link);
    loopThread = std::thread([] { startInterface(link); });
    ASSERT_TRUE(waitFor([] { return link.interfaceThreadRunning.load(); }));
  }
  static void TearDownTestSuite() {
    stopInterface(link);
    if (loopThread.joinable()) loopThread.join();
  }
};

TEST_F(InterfaceRig, ResumeConnectsTheStandardPortFromTheCallersThread) {
  // Idle: running, active, no port, autoconnect off.
  sleepMs(50);
  EXPECT_FALSE(link.portIdentified);
  platform::SharedMemory tx, rx;
  EXPECT_TRUE(tx.openExisting("Vellorapid_tx", false));
  EXPECT_TRUE(rx.openExisting("Vellorapid_rx", false));

  EXPECT_EQ(resumeInterface(link), 1);
  EXPECT_TRUE(link.portIdentified);
  EXPECT_EQ(isConnected(link), 1);
  auto r = report();
  EXPECT_EQ(rigtest::count(r, "requests"), 2);
  EXPECT_TRUE(link.controllerAnswering);
}

TEST_F(InterfaceRig, QueuedMessagesGoOutSealedAndLongOnesChunked) {
  rigCommand("reset");
  Message f8(38, 0x11);
  f8[0] = f8[1] = 0xF8;
  f8[36] = 0x0A;
  f8[37] = 0x0D;
  // A controller frame: sway 0.25, pitch -0.5, belt 50 and wind 7 (big-endian).
  Message fc(36, 0);
  fc[0] = fc[1] = 0xFC;
  const float sway = 0.25f, pitch = -0.5f;
  std::memcpy(&fc[2], &sway, 4);
  std::memcpy(&fc[22], &pitch, 4);
  fc[29] = 50;
  fc[33] = 7;
  fc[34] = 0x0A;
  fc[35] = 0x0D;
  const Message f9 = {0xF9, 0xF9, 0x04, 0x00, 0x01, 0x00, 0x0A, 0x0D};
  const std::uint8_t lone = 0x42;  // no room for a check value: written as it is
  Message fa(1206, 0x5C);
  fa[0] = fa[1] = 0xFA;
  fa[1204] = 0x0A;
  fa[1205] = 0x0D;
  for (const Message* m : std::initializer_list<const Message*>{&f8, &fc, &f9})
    ASSERT_EQ(sendMessage(link, m->data(), static_cast<std::int32_t>(m->size())), 1);
  ASSERT_EQ(sendMessage(link, &lone, 1), 1);
  ASSERT_EQ(sendMessage(link, fa.data(), static_cast<std::int32_t>(fa.size())), 1);
  const auto r = report();
  EXPECT_EQ(rigtest::count(r, "bad"), 0);
  EXPECT_EQ(rigtest::count(r, "unsealed"), 0);
  EXPECT_EQ(rigtest::count(r, "fc"), 1);
  EXPECT_EQ(r.at("sway"), "0.2500");
  EXPECT_EQ(r.at("pitch"), "-0.5000");
  EXPECT_EQ(rigtest::count(r, "belt"), 50);
  EXPECT_EQ(rigtest::count(r, "wind"), 7);
  EXPECT_EQ(rigtest::count(r, "chunks"), 3);
  EXPECT_EQ(rigtest::count(r, "sealed"), 7);  // F8, FC, F9, three chunks, the report request
  EXPECT_EQ(rigtest::count(r, "stray"), 1);   // the lone byte
}

TEST_F(InterfaceRig, ALoneAutoMessageGoesOutRawOnTwelveThenElevenPasses) {
  rigCommand("reset");
  ASSERT_EQ(autoMessage(link, reinterpret_cast<const std::uint8_t*>("AUTO1\n\r")), 1);
  ASSERT_TRUE(waitFor([] { return link.autoTxQueue.empty(); }));
  auto r = report();
  EXPECT_EQ(rigtest::count(r, "auto"), 12);
  EXPECT_EQ(r["last_auto"], "AUTO1");
  ASSERT_EQ(autoMessage(link, reinterpret_cast<const std::uint8_t*>("AUTO2\n\rtail")), 1);
  ASSERT_TRUE(waitFor([] { return link.autoTxQueue.empty(); }));
  r = report();
  EXPECT_EQ(rigtest::count(r, "auto"), 23);
  EXPECT_EQ(r["last_auto"], "AUTO2");
  EXPECT_EQ(rigtest::count(r, "unsealed"), 0);
}

TEST_F(InterfaceRig, RepliesOfEveryKindReachReadMessage) {
  rigCommand("chunked 1200");
  const Message long_ = nextMessage(0xFA, 0xFA);
  ASSERT_EQ(long_.size(), 1206u);
  EXPECT_EQ(long_[2], 0xB0);
  EXPECT_EQ(long_[3], 0x04);
  EXPECT_EQ(long_[4 + 700], 700 & 0xFF);

  EXPECT_EQ(link.peerCrcCapable.load(), 0);
  rigCommand("version 3 28");
  EXPECT_EQ(nextMessage(0xF9, 0xF9), (Message{0xF9, 0xF9, 0x02, 0x00, 28, 3, 0x0A, 0x0D}));
  EXPECT_EQ(link.peerCrcCapable.load(), 1);

  rigCommand("frame f8");
  const Message f8 = nextMessage(0xF8, 0xF8);
  ASSERT_EQ(f8.size(), 38u);
  EXPECT_EQ(f8[2], 0x22);
  EXPECT_EQ(f8[36], 0x0A);  // the check value replaced by 0A 0D
  EXPECT_EQ(f8[37], 0x0D);
  rigCommand("frame fb");
  const Message fb = nextMessage(0xFB, 0xFB);
  ASSERT_EQ(fb.size(), 78u);
  EXPECT_EQ(fb[75], 0x20 + 75);

  rigCommand("garbage 9");
  rigCommand("split");  // the report in two writes 20 ms apart
  const Message split = nextMessage(0xFE, 0xFE);
  EXPECT_FALSE(rigtest::parseReport(split.data(), split.size()).empty());
}

TEST_F(InterfaceRig, IdentifiedPassesTakeTwoMilliseconds) {
  sleepMs(100);
  const double ms = getOutputTimeFrame(link);
  // The pass waits until more than 2000 us have passed, so it is never
  // shorter; how much longer depends on the machine.
  EXPECT_GE(ms, 2.0);
  std::printf("getOutputTimeFrame: %.3f ms\n", ms);
}

TEST_F(InterfaceRig, NothingIsWrittenWhileTheNetworkPeerIsCurrent) {
  link.networkPeerActive = true;
  sleepMs(150);
  rigCommand("report");
  sleepMs(250);
  EXPECT_EQ(link.controllerTxQueue.size(), 1u);
  link.networkPeerActive = false;
  EXPECT_FALSE(nextMessage(0xFE, 0xFE).empty());
  EXPECT_TRUE(link.controllerTxQueue.empty());
  link.networkTxQueue.clear();
}

TEST_F(InterfaceRig, PauseClosesThePortAndResumeReconnects) {
  EXPECT_EQ(pauseInterface(link), 1);
  EXPECT_EQ(isInterfaceRunning(link), 0);
  EXPECT_FALSE(link.portIdentified);
  EXPECT_FALSE(link.port.isOpen());
  sleepMs(150);
  EXPECT_EQ(resumeInterface(link), 1);
  EXPECT_EQ(isInterfaceRunning(link), 1);
  EXPECT_TRUE(link.portIdentified);
  EXPECT_FALSE(report().empty());
}

TEST_F(InterfaceRig, AVanishedDeviceClosesThePortAndTheScanFindsItAgain) {
  enableAutoconnect(link);
  testing::internal::CaptureStdout();
  rigCommand("vanish 600");
  // Keep something to write: a hung-up pty fails the write or the read.
  const bool closed = waitFor([] {
    const auto f = rigtest::commandFrame("report");
    sendMessage(link, f.data(), static_cast<std::int32_t>(f.size()));
    sleepMs(20);
    return !link.portIdentified.load();
  });
  const bool back = waitFor([] { return link.portIdentified.load(); }, std::chrono::seconds(20));
  const std::string out = testing::internal::GetCapturedStdout();
  disableAutoconnect(link);
  ASSERT_TRUE(closed);
  ASSERT_TRUE(back) << out;
  EXPECT_NE(out.find(" Serial Exception Error: "), std::string::npos) << out;
  link.controllerTxQueue.clear();
  EXPECT_FALSE(report().empty());
}

TEST_F(InterfaceRig, StopEndsTheLoopAndASecondStopReturnsAtOnce) {
  stopInterface(link);
  loopThread.join();
  EXPECT_TRUE(link.interfaceThreadFinished);
  EXPECT_FALSE(link.interfaceThreadRunning);
  EXPECT_FALSE(link.port.isOpen());
  EXPECT_FALSE(link.portIdentified);
  platform::SharedMemory tx;
  EXPECT_FALSE(tx.openExisting("Vellorapid_tx", false));
  stopInterface(link);  // no loop: must not wait
}

}  // namespace
}  // namespace vr::link
