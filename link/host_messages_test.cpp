/*
 * Exercises the host message calls on a bare LinkState: the tests raise the thread and peer flags
 * by hand, so no loop runs, and they play the other end themselves by filling and draining the
 * queues. Each call picks its queue from those flags, so a case sets flags and queue fill first,
 * makes the call, then compares the result with what the queues hold. The cases of one table share
 * a single link, so the queue tables call reset() before each one. The one exception to hand-made
 * input is a stream that goes through the real frame parser before the host reads it.
 */
#include "link/host_messages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "link/chunking.h"
#include "link/frame_codec.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/test_bytes.h"

namespace vr::link {
namespace {

using testing::Bytes;
using testing::hex;

// Every test starts from a link of its own with no thread running, no peer
// and empty queues; a table case starts again with reset().
class HostMessages : public ::testing::Test {
 protected:
  // Clears what the routing looks at, plus both wakers: a wake left pending by one case would make
  // the next case's pending() check fail. Counters such as framesDroppedQueued and lineRestarts
  // keep their values.
  void reset() {
    for (auto* flag :
         {&link.interfaceThreadRunning, &link.listenThreadRunning, &link.portIdentified,
          &link.networkStarted, &link.controllerAnswering, &link.networkPeerActive}) {
      flag->store(false);
    }
    for (auto* q : {&link.controllerTxQueue, &link.networkTxQueue, &link.autoTxQueue,
                    &link.controllerRxQueue, &link.networkRxQueue}) {
      q->clear();
    }
    (void)link.controllerTxWaker.take();
    (void)link.networkTxWaker.take();
  }

  // The filler is one byte long, so it never counts as a controller frame: a full queue stays full
  // and cannot make room by displacing an older frame.
  static void fill(MessageQueue& q, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) q.push(Message{0xEE});
  }

  // The caller's text in a heap block of exactly its size, so a read past its
  // end is caught under ASan.
  static std::unique_ptr<std::uint8_t[]> exactText(const Bytes& bytes) {
    auto p = std::make_unique<std::uint8_t[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), p.get());
    return p;
  }

  LinkState link;
};

TEST_F(HostMessages, SendRouting) {
  // The two fills are queue lengths before the call; the last two fields say which queue must have
  // grown by one.
  struct Case {
    std::string name;
    bool interfaceRunning, listenRunning, answering, networkActive;
    std::size_t controllerFill, networkFill;
    std::int32_t count;
    std::int32_t result;
    bool toController, toNetwork;
  };
  // The 149 and 150 rows pin the limit from both sides: a queue of 149 takes one more, a queue of
  // 150 refuses. With both peers up, a full controller queue passes the message on to the network
  // queue. With no peer the result is 1 even when both queues refuse, so there the queue sizes
  // carry the real check.
  const Case cases[] = {
      {"NoLinkThread", false, false, false, false, 0, 0, 3, -1, false, false},
      {"NoLinkThreadButPeerFlags", false, false, true, true, 0, 0, 3, -1, false, false},
      {"CountZero", true, true, false, false, 0, 0, 0, -1, false, false},
      {"CountNegative", true, false, false, false, 0, 0, -4, -1, false, false},
      {"NoPeerBothQueues", true, false, false, false, 0, 0, 3, 1, true, true},
      {"NoPeerListenOnly", false, true, false, false, 0, 0, 3, 1, true, true},
      {"NoPeerBothFullStillOne", true, false, false, false, 150, 150, 3, 1, false, false},
      {"NoPeerControllerFull", true, false, false, false, 150, 0, 3, 1, false, true},
      {"SerialPeer", true, false, true, false, 0, 0, 3, 1, true, false},
      {"SerialPeer149", true, false, true, false, 149, 0, 3, 1, true, false},
      {"SerialPeerFull", true, false, true, false, 150, 0, 3, -1, false, false},
      {"SerialPeerFullNetworkTakesIt", true, true, true, true, 150, 0, 3, 1, false, true},
      {"SerialPeerFullNetworkFull", true, true, true, true, 150, 150, 3, -1, false, false},
      {"BothPeersSerialWins", true, true, true, true, 0, 0, 3, 1, true, false},
      {"NetworkPeer", false, true, false, true, 0, 0, 3, 1, false, true},
      {"NetworkPeerFull", false, true, false, true, 0, 150, 3, -1, false, false},
      {"OneByte", true, false, true, false, 0, 0, 1, 1, true, false},
  };
  // Three bytes cannot be a controller frame, so every row takes the plain path, where a full
  // queue refuses and nothing is displaced.
  const Bytes bytes = hex("F9 F9 04");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    link.interfaceThreadRunning = c.interfaceRunning;
    link.listenThreadRunning = c.listenRunning;
    link.controllerAnswering = c.answering;
    link.networkPeerActive = c.networkActive;
    fill(link.controllerTxQueue, c.controllerFill);
    fill(link.networkTxQueue, c.networkFill);

    EXPECT_EQ(sendMessage(link, bytes.data(), c.count), c.result);
    EXPECT_EQ(link.controllerTxQueue.size(), c.controllerFill + (c.toController ? 1 : 0));
    EXPECT_EQ(link.networkTxQueue.size(), c.networkFill + (c.toNetwork ? 1 : 0));
    // The loop that empties a queue is woken exactly when the message went
    // into it, so that it leaves at once and not at the loop's next pass.
    EXPECT_EQ(link.controllerTxWaker.pending(), c.toController);
    EXPECT_EQ(link.networkTxWaker.pending(), c.toNetwork);
    // Clamped because the CountNegative row has count -4, which would put the end of the range
    // before its start.
    const Bytes sent(bytes.begin(), bytes.begin() + std::max(c.count, 0));
    Message last;
    for (auto [queue, expected] : {std::pair{&link.controllerTxQueue, c.toController},
                                   {&link.networkTxQueue, c.toNetwork}}) {
      if (!expected) continue;
      // Draining leaves the newest entry in `last`: with 149 fillers, the 150th take yields the
      // message. This relies on the final, failing takeFront not touching `last`.
      while (queue->takeFront(last)) {
      }
      EXPECT_EQ(last, sent);  // the newest entry is our copy
    }
  }
}

// Controller frames only matter while current: with no peer to take them
// (a controller gone, not yet found, or slow), each send queue keeps the
// newest kQueuedFramesKept of them, while every message the host queued in
// between stays, in order. A line restart then drops the queued frames
// and keeps the host's messages.
TEST_F(HostMessages, SendQueuesKeepOnlyTheNewestControllerFrames) {
  // No peer flag is set, so each send goes to both queues and both must end up with the same
  // contents.
  link.interfaceThreadRunning = true;
  // Byte 2 carries the frame's number, by which the survivors are recognised later; numbers up to
  // 199 fit in a byte.
  auto frame = [](std::uint8_t n) {
    Bytes f(36, 0);
    f[0] = f[1] = 0xFC;
    f[2] = n;
    f[34] = 0x0A;
    f[35] = 0x0D;
    return f;
  };
  std::vector<Bytes> hostMessages;
  for (int i = 0; i < 200; ++i) {
    const Bytes f = frame(static_cast<std::uint8_t>(i));
    ASSERT_EQ(sendMessage(link, f.data(), 36), 1);
    // Host messages go in after frames 0, 40, 80, 120 and 160, so five of them sit among frames
    // that are later displaced.
    if (i % 40 == 0) {
      const Bytes m = {0xF9, 0xF9, 0x05, 0x00, static_cast<std::uint8_t>(i), 0x00, 0x0A, 0x0D};
      ASSERT_EQ(sendMessage(link, m.data(), 8), 1);
      hostMessages.push_back(m);
    }
  }
  for (MessageQueue* q : {&link.controllerTxQueue, &link.networkTxQueue}) {
    std::vector<Bytes> frames, others;
    Message m;
    // The check below empties the queue, so its entries are kept here in order and put back
    // afterwards; the restart further down needs the frames and host messages in place.
    MessageQueue copy;
    while (q->takeFront(m)) {
      (isControllerFrame(m) ? frames : others).push_back(m);
      copy.push(Message(m));
    }
    EXPECT_EQ(others, hostMessages);
    ASSERT_EQ(frames.size(), kQueuedFramesKept);
    // The survivors are the highest numbers, oldest first: the last index gives 199, the final
    // frame sent.
    for (std::size_t k = 0; k < frames.size(); ++k)
      EXPECT_EQ(frames[k], frame(static_cast<std::uint8_t>(200 - kQueuedFramesKept + k)));
    while (copy.takeFront(m)) q->push(Message(m));
  }
  // Each of the two queues dropped its own copy of every displaced frame, hence the factor 2.
  EXPECT_EQ(link.framesDroppedQueued.load(), 2u * (200 - kQueuedFramesKept));

  // Read before the restart, this is the count a tick would hold if it had built its frame too
  // early.
  const std::uint32_t restarts = link.lineRestarts.load();
  restartLine(link, nullptr);
  EXPECT_EQ(link.lineRestarts.load(), restarts + 1);
  std::vector<Bytes> left;
  Message m;
  while (link.controllerTxQueue.takeFront(m)) left.push_back(m);
  EXPECT_EQ(left, hostMessages) << "the host's messages, in order, and no frame";
  // The restart was given no last delivered frame, and every origin is then zero.
  for (int k = 0; k < kRestartOrigins; ++k) EXPECT_EQ(link.restartOrigin[k].load(), 0.0);
  const Bytes stale = frame(9);
  // The same frame is sent twice and only the count differs: the old one is refused before any
  // routing, the current one is accepted.
  EXPECT_EQ(sendControllerFrame(link, stale.data(), restarts), -1);
  EXPECT_EQ(sendControllerFrame(link, stale.data(), restarts + 1), 1);
}

// The thread flag is raised and the count is positive, so the null pointer alone can cause the
// refusal.
TEST_F(HostMessages, SendWithNullBytesIsRefused) {
  link.interfaceThreadRunning = true;
  EXPECT_EQ(sendMessage(link, nullptr, 4), -1);
  EXPECT_TRUE(link.controllerTxQueue.empty());
  EXPECT_TRUE(link.networkTxQueue.empty());
}

TEST_F(HostMessages, AutoMessageTakesTextUpToFirstLineFeedCarriageReturn) {
  struct Case {
    std::string name;
    Bytes text;
    Bytes queued;  // empty: refused with "no valid data"
  };
  // The last pair that still fits: it starts at index 4094, the scan's final position, and gives
  // length 4096.
  Bytes lastPair(4096, 'x');
  lastPair[4094] = 0x0A;
  lastPair[4095] = 0x0D;
  Bytes pairAt4095(4096, 'x');
  pairAt4095[4095] = 0x0A;  // its carriage return would be byte 4096: never read
  const Case cases[] = {
      {"CutAfterPair", hex("41 42 0A 0D 43 44 0A 0D"), hex("41 42 0A 0D")},
      {"ZeroByteDoesNotEnd", hex("41 00 42 0A 0D"), hex("41 00 42 0A 0D")},
      {"PairOnly", hex("0A 0D"), hex("0A 0D")},
      {"ReversedPairOnly", hex("41 0D 0A 42 00 00"), {}},
      {"PairInLastTwoOf4096", lastPair, lastPair},
      {"PairStartingAt4096th", pairAt4095, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    link.interfaceThreadRunning = true;
    Bytes padded = c.text;
    // A text without a pair must be readable for 4096 bytes; ReversedPairOnly
    // is short, so it is padded (with no pair) to that length.
    if (c.queued.empty() && padded.size() < 4096) padded.resize(4096, 0x00);
    // For the 4096-byte texts the block ends exactly where the scan must stop, so one byte read
    // too far leaves the allocation.
    auto text = exactText(padded);
    ::testing::internal::CaptureStdout();
    const std::int32_t result = autoMessage(link, text.get());
    const std::string out = ::testing::internal::GetCapturedStdout();
    if (c.queued.empty()) {
      EXPECT_EQ(result, 0);
      // Compared whole, so a line end after the text would fail too.
      EXPECT_EQ(out, "no valid data");
      EXPECT_TRUE(link.autoTxQueue.empty());
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(out, "");
      Message got;
      ASSERT_TRUE(link.autoTxQueue.takeFront(got));
      EXPECT_EQ(got, c.queued);
    }
  }
}

TEST_F(HostMessages, AutoMessageRefusals) {
  const Bytes text = hex("41 0A 0D");
  // No link thread: refused with the message.
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(autoMessage(link, text.data()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no valid data");

  // The listen thread alone is enough to pass the thread check, which leaves the null text as the
  // reason for the next refusal.
  link.listenThreadRunning = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(autoMessage(link, nullptr), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "no valid data");

  // A full queue refuses silently.
  fill(link.autoTxQueue, 150);
  ::testing::internal::CaptureStdout();
  // The text has a valid pair, so the call gets past the "no valid data" branch and is turned down
  // by the queue limit.
  EXPECT_EQ(autoMessage(link, text.data()), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(link.autoTxQueue.size(), 150u);
}

TEST_F(HostMessages, ReadCutsAtFirstPair) {
  struct Case {
    std::string name;
    Bytes message;
    std::int32_t length;
  };
  // Two pairs, at 10 and at 36: the first one wins, so the host gets 12 bytes of the 38 and the
  // rest is lost.
  Bytes frame38(38, 0x33);
  frame38[0] = frame38[1] = 0xF8;
  frame38[10] = 0x0A;
  frame38[11] = 0x0D;
  frame38[36] = 0x0A;
  frame38[37] = 0x0D;
  Bytes long5000(5000, 0x44);
  long5000[4094] = 0x0A;
  long5000[4095] = 0x0D;
  // The pair straddles the limit: its line feed is byte 4095, but the carriage return at 4096 lies
  // outside the scanned part, so no pair is found.
  Bytes pairBeyond(5000, 0x44);
  pairBeyond[4095] = 0x0A;
  pairBeyond[4096] = 0x0D;
  const Case cases[] = {
      {"PayloadPairShortens", frame38, 12},
      {"WholeShortMessage", hex("F9 F9 01 00 01 00 0A 0D"), 8},
      {"LongMessageFirst4096", long5000, 4096},
      {"PairBeyond4096Discarded", pairBeyond, 0},
      {"NoPairDiscarded", hex("01 02 03"), 0},
      {"LoneLineFeedAtEnd", hex("01 0A"), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    link.controllerAnswering = true;
    link.controllerRxQueue.push(Message(c.message));
    auto buffer = std::make_unique<std::uint8_t[]>(kHostMessageMax);  // exactly the promised size
    EXPECT_EQ(readMessage(link, buffer.get()), c.length);
    // For a discarded message the length is 0 and this compares an empty range; the length check
    // above is what counts there.
    EXPECT_TRUE(std::equal(buffer.get(), buffer.get() + c.length, c.message.begin()));
    EXPECT_TRUE(link.controllerRxQueue.empty());  // taken in every case
  }
}

TEST_F(HostMessages, ReadAndNewFollowTheCurrentPeer) {
  // The two messages differ in length, 3 and 4 bytes, so the returned length alone tells which
  // queue was read.
  link.controllerRxQueue.push(Message(hex("01 0A 0D")));
  link.networkRxQueue.push(Message(hex("02 02 0A 0D")));
  std::uint8_t buffer[kHostMessageMax];

  // No peer: nothing is handed out, nothing is taken.
  EXPECT_EQ(newMessage(link), 0);
  EXPECT_EQ(readMessage(link, buffer), 0);
  EXPECT_EQ(link.controllerRxQueue.size() + link.networkRxQueue.size(), 2u);

  link.networkPeerActive = true;
  link.controllerAnswering = true;  // the serial side wins
  EXPECT_EQ(newMessage(link), 1);
  EXPECT_EQ(readMessage(link, buffer), 3);
  EXPECT_EQ(newMessage(link), 0);  // network messages wait, unseen
  EXPECT_EQ(readMessage(link, buffer), 0);
  EXPECT_EQ(link.networkRxQueue.size(), 1u);

  // Dropping this flag is all it takes to hand over to the network peer; its message has waited
  // untouched since the start.
  link.controllerAnswering = false;
  EXPECT_EQ(newMessage(link), 1);
  EXPECT_EQ(readMessage(link, nullptr), 0);  // a null buffer takes nothing
  EXPECT_EQ(readMessage(link, buffer), 4);
  EXPECT_EQ(buffer[0], 0x02);
  EXPECT_EQ(newMessage(link), 0);
}

// A frame from the controller, through the parser, to the host.
TEST_F(HostMessages, ReceivedFrameReachesTheHostWithLineEnd) {
  // Raised by hand, because here no interface pass runs to raise it once a frame is accepted.
  link.controllerAnswering = true;
  ChunkAssembler assembler(&link.controllerRxQueue);
  Bytes stream = testing::withCrc(testing::headed(0xF8, 36));
  ASSERT_TRUE(parseFrames(stream, link.controllerRxQueue, assembler).accepted);
  std::uint8_t buffer[kHostMessageMax];
  // 38 is the 36 bytes before the line end plus the pair itself; an earlier pair in the frame
  // would have cut it shorter.
  ASSERT_EQ(readMessage(link, buffer), 38);
  EXPECT_EQ(buffer[36], 0x0A);
  EXPECT_EQ(buffer[37], 0x0D);
}

TEST_F(HostMessages, IsConnected) {
  struct Case {
    bool identified, networkStarted, interfaceRunning, listenRunning;
    std::int32_t result;
  };
  // Either connection flag counts with either thread, but neither flags alone nor threads alone
  // are enough.
  const Case cases[] = {
      {false, false, false, false, 0}, {true, false, false, false, 0},
      {true, false, true, false, 1},   {false, true, false, true, 1},
      {false, true, true, false, 1},   {true, true, false, false, 0},
      {false, false, true, true, 0},
  };
  for (const Case& c : cases) {
    // The leading :: is needed: inside vr::link, plain `testing` finds the project's own helper
    // namespace, and plain `Message` is the queue's type.
    SCOPED_TRACE(::testing::Message()
                 << c.identified << c.networkStarted << c.interfaceRunning << c.listenRunning);
    // All four inputs are written in every case, so nothing carries over and no reset() is needed.
    link.portIdentified = c.identified;
    link.networkStarted = c.networkStarted;
    link.interfaceThreadRunning = c.interfaceRunning;
    link.listenThreadRunning = c.listenRunning;
    EXPECT_EQ(isConnected(link), c.result);
  }
}

}  // namespace
}  // namespace vr::link
