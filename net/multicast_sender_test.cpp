/*
 * Runs the sender's queue pass directly, with no thread or socket: tests fill the queues of one
 * shared LinkState, call sendQueuedMessages and compare what a Recorder collected. The queues are
 * emptied at the start of each pass test, but the repeat count and the CRC flag carry over, so the
 * order of the tests matters. The address tests check the dotted-quad parser on its own, then
 * setMulticastAddr through the text it appends to the log file.
 */
#include "net/multicast_sender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "link/link_state.h"
#include "platform/folders.h"

namespace vr::net {
namespace {

using link::Message;

// The link the passes work on.
link::LinkState link;

// The datagrams one FrameSender was asked to send, in order.
struct Recorder {
  std::vector<Message> sent;
  // The lambda keeps a pointer to this Recorder, so the object must stay where it was built: a
  // copy's sender would still append to the original's vector.
  link::FrameSender sender{
      [this](std::span<const std::uint8_t> b) { sent.emplace_back(b.begin(), b.end()); }, 1};
};

// Leaves senderAutoRepeatCount and peerCrcCapable as they are; a test that changes the flag has to
// put it back itself.
void clearQueues() {
  link.networkTxQueue.clear();
  link.autoTxQueue.clear();
}

// Runs passes until the auto queue is empty (at most `limit`); the number of
// passes that sent it.
int passesUntilAutoRemoved(Recorder& r, int limit = 50) {
  Message scratch;
  const std::size_t before = r.sent.size();
  // The limit turns a message that is never removed into a wrong count instead of an endless loop.
  for (int i = 0; i < limit && !link.autoTxQueue.empty(); ++i)
    sendQueuedMessages(link, r.sender, scratch);
  // Datagrams stand for passes only while the network queue is empty and the auto message is
  // longer than 2 bytes; a shorter one would give 0.
  return static_cast<int>(r.sent.size() - before);
}

// Runs first, on the file's fresh state.
TEST(MulticastSenderPasses, LoneAutoMessageGoesOutTwelveTimesThenElevenTimes) {
  // The twelve passes expected below hold only for a repeat count that starts at 0.
  ASSERT_EQ(link.senderAutoRepeatCount.load(), 0);
  ASSERT_EQ(link.peerCrcCapable.load(), 0);
  clearQueues();
  Recorder r;
  const Message text = {'A', 'B', 0x0A, 0x0D};
  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message(text), 150));
  EXPECT_EQ(passesUntilAutoRemoved(r), 12);
  EXPECT_EQ(link.senderAutoRepeatCount.load(), 1);
  for (const auto& d : r.sent) EXPECT_EQ(d, text);  // unsealed while the peer cannot check

  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message(text), 150));
  // The count of 1 left by the first message is what shortens this run from twelve to eleven.
  EXPECT_EQ(passesUntilAutoRemoved(r), 11);

  // One that has others behind it goes out once and resets the count.
  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message{1, 2, 3}, 150));
  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message(text), 150));
  r.sent.clear();
  Message scratch;
  sendQueuedMessages(link, r.sender, scratch);
  ASSERT_EQ(r.sent.size(), 1u);
  EXPECT_EQ(r.sent[0], (Message{1, 2, 3}));
  EXPECT_EQ(link.senderAutoRepeatCount.load(), 0);
  // The text left in the queue gets its full twelve passes again because the count is back at 0.
  // The datagram already recorded does not matter, since the helper counts from the size it finds.
  EXPECT_EQ(passesUntilAutoRemoved(r), 12);
}

TEST(MulticastSenderPasses, NetworkQueueGoesOutAsQueuedShortOnesDropped) {
  clearQueues();
  Recorder r;
  const Message three = {0xF9, 0xF9, 0x01};
  const Message longFe = [] {
    Message m(600, 0x55);
    m[0] = m[1] = 0xFE;
    return m;
  }();
  // One and two bytes fall under the size limit and three is the shortest length that goes out. A
  // single pass drains all four, so the dropped ones leave the queue too.
  for (const Message& m : {Message{1}, Message{1, 2}, three, longFe})
    ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message(m), 150));
  Message scratch;
  sendQueuedMessages(link, r.sender, scratch);
  ASSERT_EQ(r.sent.size(), 2u);
  EXPECT_EQ(r.sent[0], three);
  EXPECT_EQ(r.sent[1], longFe);  // long, but not FA FA: one datagram
  EXPECT_TRUE(link.networkTxQueue.empty());
}

TEST(MulticastSenderPasses, LongFaFaMessageIsChunkedWithItsOwnMessageNumbers) {
  clearQueues();
  Recorder r;
  // 1206 bytes are 4 of header, 1200 of payload and 2 at the end. The payload splits into 500, 500
  // and 200, and each chunk adds 14 bytes of its own: 514, 514 and 214.
  Message m(1206);
  m[0] = m[1] = 0xFA;
  // The pattern makes the first payload bytes of the three chunks differ (28, 200 and 116), so a
  // swapped or repeated chunk shows up.
  for (std::size_t i = 4; i < 1204; ++i) m[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message(m), 150));
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message(m), 150));
  Message scratch;
  sendQueuedMessages(link, r.sender, scratch);
  ASSERT_EQ(r.sent.size(), 6u);
  const std::size_t sizes[] = {514, 514, 214, 514, 514, 214};
  for (std::size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    const Message& c = r.sent[k];
    ASSERT_EQ(c.size(), sizes[k]);
    EXPECT_EQ(c[0], 0xFA);
    // The two-byte chunk fields are read low byte first: message number, chunk index from 0, then
    // chunk count.
    EXPECT_EQ(c[6] | (c[7] << 8), k < 3 ? 1 : 2);  // message number
    EXPECT_EQ(c[8] | (c[9] << 8), static_cast<int>(k % 3));
    EXPECT_EQ(c[10] | (c[11] << 8), 3);
    EXPECT_EQ(c[12], m[4 + 500 * (k % 3)]);
  }
}

TEST(MulticastSenderPasses, AutoMessageSealedOnlyOncePeerChecksAndAfterTheNetworkQueue) {
  clearQueues();
  Recorder r;
  link.peerCrcCapable.store(1);
  const Message queued = {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x0A, 0x0D};
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message(queued), 150));
  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message(queued), 150));
  Message scratch;
  sendQueuedMessages(link, r.sender, scratch);
  ASSERT_EQ(r.sent.size(), 2u);
  EXPECT_EQ(r.sent[0], queued);  // the network queue is never sealed
  // Sealing replaces the closing 0A 0D with the check value and leaves the length alone.
  EXPECT_EQ(r.sent[1], (Message{0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x88, 0x11}));
  Message front;
  // A lone message is still at the front after one pass, and sealing worked on the scratch copy.
  ASSERT_TRUE(link.autoTxQueue.copyFront(front));
  EXPECT_EQ(front, queued) << "the queued auto message itself stays unsealed";
  // A two-byte auto message is never sent but still follows the removal rule.
  clearQueues();
  r.sent.clear();
  ASSERT_TRUE(link.autoTxQueue.pushIfBelow(Message{0x0A, 0x0D}, 150));
  // Twenty passes are more than the twelve a lone message needs from a zero count, so it must be
  // gone by the end.
  for (int i = 0; i < 20; ++i) sendQueuedMessages(link, r.sender, scratch);
  EXPECT_TRUE(r.sent.empty());
  EXPECT_TRUE(link.autoTxQueue.empty());
  link.peerCrcCapable.store(0);
}

TEST(MulticastAddress, DottedQuadOnly) {
  struct Case {
    const char* text;
    bool valid;
  };
  // The limit is on a part's value, not its length: twenty digits that make 1 pass, while a run of
  // nines fails at its third digit (999). A trailing dot fails as an empty fifth part.
  const Case cases[] = {
      {"239.1.2.3", true},
      {"232.11.12.14", true},
      {"001.002.003.004", true},
      {"0.0.0.0", true},
      {"255.255.255.255", true},
      {"1.2.3.4", true},
      {"00000000000000000001.2.3.4", true},
      {"1.2.3", false},
      {"1.2.3.4.5", false},
      {"1.2.3.256", false},
      {"1.2..4", false},
      {"1.2.3.a", false},
      {"[1].2.3.4", false},
      {"1.2.3.-4", false},
      {"", false},
      {"...", false},
      {"1.2.3.4.", false},
      {".1.2.3", false},
      {"1.2.3. 4", false},
      {"99999999999999999999.1.1.1", false},
  };
  for (const auto& c : cases) EXPECT_EQ(validateMulticastAddress(c.text), c.valid) << c.text;
}

// Reads only what was appended after the given offset. Binary mode keeps the \r\n that the
// expected lines end with.
std::string logTail(std::uintmax_t from) {
  const std::string file = base::ErrorLog::logFolder() + platform::pathSeparator() + "errorlog.txt";
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A log file that does not exist yet counts as empty, so the tail then starts at its first byte.
std::uintmax_t logSize() {
  std::error_code ec;
  const auto n = std::filesystem::file_size(
      base::ErrorLog::logFolder() + platform::pathSeparator() + "errorlog.txt", ec);
  return ec ? 0 : n;
}

TEST(MulticastAddress, SetMulticastAddrLogsTheOutcomeAndKeepsTheFixedGroup) {
  const std::string valid =
      "] UDP Controller Thread: Validated multicast IP address. using Multicast address: "
      "232.11.12.14 and Port: 51324\r\n";
  const std::string invalid =
      "] UDP Controller Thread: Failed to validate multicast IP address. Using default Multicast "
      "address: 232.11.12.14 and Port: 51324\r\n";
  struct Case {
    const char* text;
    const std::string& line;
  };
  const Case cases[] = {{"239.1.2.3", valid},
                        {"001.002.003.004", valid},
                        {"1.2.3", invalid},
                        {"", invalid},
                        {nullptr, invalid}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    const auto before = logSize();
    setMulticastAddr(c.text);
    const std::string tail = logTail(before);
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // check.
    EXPECT_EQ(tail.rfind("[INFO] [", 0), 0u) << tail;
    EXPECT_NE(tail.find(c.line), std::string::npos) << tail;
  }
  MulticastSender s;
  EXPECT_EQ(s.destinationAddress, 0xE80B0C0Eu);
  EXPECT_EQ(s.destinationPort, 51324);
}

}  // namespace
}  // namespace vr::net
