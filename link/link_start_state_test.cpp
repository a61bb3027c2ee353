// Start values of the process-wide link state, checked in a process of its
// own before anything else has touched them. The tests run in file order.
#include <gtest/gtest.h>

#include <string_view>
#include <thread>
#include <vector>

#include "link/chunking.h"
#include "link/crc16.h"
#include "link/frame_codec.h"
#include "link/host_messages.h"
#include "link/link_flags.h"
#include "link/message_queues.h"

namespace vr::link {
namespace {

TEST(LinkStartState, ValuesAtLoad) {
  EXPECT_EQ(peerCrcCapable.load(), 0);
  EXPECT_TRUE(interfaceActive.load());  // the only flag that starts set
  for (auto* flag : {&interfaceThreadRunning, &interfaceThreadFinished, &interfaceLoopPresent,
                     &listenThreadRunning, &listenThreadFinished, &portIdentified, &networkStarted,
                     &controllerAnswering, &networkPeerActive, &autoconnectEnabled}) {
    EXPECT_FALSE(flag->load());
  }
  for (auto* q : {&controllerTxQueue, &networkTxQueue, &autoTxQueue, &controllerRxQueue, &networkRxQueue}) {
    EXPECT_TRUE(q->empty());
  }
  // With nothing started the exports refuse or report nothing.
  const std::uint8_t frame[] = {0xF9, 0xF9, 0x01, 0x00, 0x00, 0x00, 0x0A, 0x0D};
  EXPECT_EQ(sendMessage(frame, 8), -1);
  EXPECT_EQ(isConnected(), 0);
  EXPECT_EQ(newMessage(), 0);
}

// The first use of the check-value table happens here, from several threads
// at once (TSan sees any unsynchronised build).
TEST(LinkStartState, CrcTableFirstUseFromManyThreads) {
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

// A new sender numbers its first chunked message 1.
TEST(LinkStartState, FirstChunkedMessageIsNumberOne) {
  std::vector<std::uint8_t> message(600, 0x00);
  message[0] = message[1] = 0xFA;
  std::vector<std::vector<std::uint8_t>> sent;
  FrameSender sender{[&](std::span<const std::uint8_t> b) { sent.emplace_back(b.begin(), b.end()); }};
  ASSERT_TRUE(sendFrame(sender, message));
  ASSERT_EQ(sent.size(), 2u);
  for (const auto& chunk : sent) EXPECT_EQ(chunk[6] | chunk[7] << 8, 1);
}

// peerCrcCapable latches on the first version report of 3.28 or later; a
// later, older report does not clear it.
TEST(LinkStartState, VersionReportLatchesPeerCrcCapable) {
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  std::vector<std::uint8_t> old = {0xF9, 0xF9, 0x02, 0x00, 0x1B, 0x03, 0x0A, 0x0D};
  ASSERT_TRUE(parseFrames(old, queue, assembler));
  EXPECT_EQ(peerCrcCapable.load(), 0);
  std::vector<std::uint8_t> current = {0xF9, 0xF9, 0x02, 0x00, 0x1C, 0x03, 0x0A, 0x0D};
  ASSERT_TRUE(parseFrames(current, queue, assembler));
  EXPECT_EQ(peerCrcCapable.load(), 1);
  old = {0xF9, 0xF9, 0x02, 0x00, 0x1B, 0x03, 0x0A, 0x0D};
  ASSERT_TRUE(parseFrames(old, queue, assembler));
  EXPECT_EQ(peerCrcCapable.load(), 1);
}

}  // namespace
}  // namespace vr::link
