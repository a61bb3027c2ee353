// Start values of a LinkState, once-only state, and what a parse teaches it.
// Each test builds the state it checks, so none needs a process of its own.
#include "link/link_state.h"

#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <vector>

#include "link/chunking.h"
#include "link/crc16.h"
#include "link/frame_codec.h"
#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/message_queues.h"

namespace vr::link {
namespace {

// The first use of the check-value table happens here, from several threads
// at once (TSan sees any unsynchronised build). This file is the first source
// of its test program and this its first test, so no other test has used the
// table before.
TEST(LinkState, CrcTableFirstUseFromManyThreads) {
  const std::string_view text = "123456789";
  const std::vector<std::uint8_t> bytes(text.begin(), text.end());
  std::vector<std::uint16_t> results(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < results.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = crc16Arc(bytes); });
  }
  for (auto& t : threads) t.join();
  for (std::uint16_t r : results) EXPECT_EQ(r, 0xBB3D);
}

// A new state, and the library's own instance as the load left it (nothing
// in this program has used it yet), hold the start values.
TEST(LinkState, StartValues) {
  LinkState fresh;
  for (LinkState* state : {&fresh, &processLinkState()}) {
    LinkState& link = *state;
    SCOPED_TRACE(state == &fresh ? "new state" : "process instance");
    EXPECT_EQ(link.peerCrcCapable.load(), 0);
    EXPECT_TRUE(link.interfaceActive.load());  // the only flag that starts set
    for (auto* flag :
         {&link.interfaceThreadRunning, &link.interfaceThreadFinished, &link.interfaceLoopPresent,
          &link.listenThreadRunning, &link.listenThreadFinished, &link.portIdentified,
          &link.networkStarted, &link.controllerAnswering, &link.networkPeerActive,
          &link.autoconnectEnabled}) {
      EXPECT_FALSE(flag->load());
    }
    EXPECT_EQ(link.networkStopCount.load(), 0u);
    for (auto* q : {&link.controllerTxQueue, &link.networkTxQueue, &link.autoTxQueue,
                    &link.controllerRxQueue, &link.networkRxQueue}) {
      EXPECT_TRUE(q->empty());
    }
    EXPECT_FALSE(link.port.isOpen());
    EXPECT_EQ(link.standardPortNumber.load(), 0);
    EXPECT_EQ(link.serialAutoRepeatCount.load(), 0);
    EXPECT_EQ(link.senderAutoRepeatCount.load(), 0);
    EXPECT_EQ(link.serialFrameSender.nextMessageNumber, 1);
    EXPECT_TRUE(link.serialRxBuffer.empty());
    EXPECT_EQ(link.listenPort.load(), 53241);
    EXPECT_EQ(getOutputTimeFrame(link), 0.0);  // nothing has been timed yet
    // With nothing started the exports refuse or report nothing.
    const std::uint8_t frame[] = {0xF9, 0xF9, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x0D};
    EXPECT_EQ(sendMessage(link, frame, 8), -1);
    EXPECT_EQ(isConnected(link), 0);
    EXPECT_EQ(newMessage(link), 0);
    EXPECT_EQ(isInterfaceRunning(link), 1);
  }
}

// Two states share nothing: what one is told, the other never sees.
TEST(LinkState, StatesAreIndependent) {
  LinkState a;
  LinkState b;
  a.interfaceThreadRunning = true;
  const std::uint8_t frame[] = {0xF9, 0xF9, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x0D};
  EXPECT_EQ(sendMessage(a, frame, 8), 1);
  EXPECT_EQ(a.controllerTxQueue.size(), 1u);
  EXPECT_TRUE(b.controllerTxQueue.empty());
  EXPECT_EQ(sendMessage(b, frame, 8), -1);
  notePeerVersion(a, 328);
  EXPECT_EQ(b.peerCrcCapable.load(), 0);
}

// A new sender numbers its first chunked message 1.
TEST(LinkState, FirstChunkedMessageIsNumberOne) {
  std::vector<std::uint8_t> message(600, 0x00);
  message[0] = message[1] = 0xFA;
  std::vector<std::vector<std::uint8_t>> sent;
  FrameSender sender{
      [&](std::span<const std::uint8_t> b) { sent.emplace_back(b.begin(), b.end()); }};
  ASSERT_TRUE(sendFrame(sender, message));
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& chunk : sent) EXPECT_EQ(chunk[6] | chunk[7] << 8, 1);
}

// peerCrcCapable latches on the first version report of 3.28 or later; a
// later, older report does not clear it.
TEST(LinkState, VersionReportLatchesPeerCrcCapable) {
  LinkState link;
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  auto parse = [&](std::vector<std::uint8_t> bytes) {
    const FrameParse parsed = parseFrames(bytes, queue, assembler);
    notePeerVersion(link, parsed.peerVersion);
    return parsed.accepted;
  };
  ASSERT_TRUE(parse({0xF9, 0xF9, 0x02, 0x00, 0x1B, 0x03, 0x0A, 0x0D}));
  EXPECT_EQ(link.peerCrcCapable.load(), 0);
  ASSERT_TRUE(parse({0xF9, 0xF9, 0x02, 0x00, 0x1C, 0x03, 0x0A, 0x0D}));
  EXPECT_EQ(link.peerCrcCapable.load(), 1);
  ASSERT_TRUE(parse({0xF9, 0xF9, 0x02, 0x00, 0x1B, 0x03, 0x0A, 0x0D}));
  EXPECT_EQ(link.peerCrcCapable.load(), 1);
}

}  // namespace
}  // namespace vr::link
