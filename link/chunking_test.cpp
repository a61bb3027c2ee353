/*
 * Checks both ends of chunked transfer: what sendFrame hands to its send operation, and what
 * ChunkAssembler puts on the queue. Sending tests capture the outgoing byte strings in a Recorder
 * and compare them with a patterned message. Receiving tests either pass captured chunks through
 * parseFrames, so framing and reassembly are exercised together, or hand-build payloads and give
 * them straight to addPayload. A rebuilt message differs from the sent one in its last two bytes,
 * so comparisons strip the original head and tail and go through rebuilt().
 */
#include "link/chunking.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "link/crc16.h"
#include "link/frame_codec.h"
#include "link/test_bytes.h"

namespace vr::link {
namespace {

using testing::Bytes;
using testing::concat;
using testing::hex;
using testing::withCrc;

// Reads without a bounds check, so callers assert the chunk's size or build first.
std::uint16_t u16At(const Bytes& b, std::size_t offset) {
  return static_cast<std::uint16_t>(b[offset] | (b[offset + 1] << 8));
}

// A sealed long message as the host queues it: FA FA, length, data, check.
Bytes longMessage(std::size_t dataLength) {
  Bytes body{0xFA, 0xFA, static_cast<std::uint8_t>(dataLength & 0xFF),
             static_cast<std::uint8_t>((dataLength >> 8) & 0xFF)};
  // The pattern repeats every 256 bytes, and 500 is no multiple of that, so a chunk copied from
  // the wrong 500-byte offset would not compare equal.
  for (std::size_t i = 0; i < dataLength; ++i) body.push_back(static_cast<std::uint8_t>(i * 7 + 3));
  return withCrc(body);
}

// What the receiving side rebuilds from the data part.
Bytes rebuilt(const Bytes& data) {
  Bytes out{0xFA, 0xFA, static_cast<std::uint8_t>(data.size() & 0xFF),
            static_cast<std::uint8_t>((data.size() >> 8) & 0xFF)};
  out.insert(out.end(), data.begin(), data.end());
  // The rebuilt message ends in these two fixed bytes where the sealed one carried its check.
  out.push_back(0x0A);
  out.push_back(0x0D);
  return out;
}

// The send operation captures this, so a copied Recorder would still write into the original's
// list; each test uses its own in place. The bytes are copied out because the span is valid only
// during the call and sendFrame reuses one stack buffer for every chunk.
struct Recorder {
  std::vector<Bytes> sent;
  FrameSender sender{
      [this](std::span<const std::uint8_t> b) { sent.emplace_back(b.begin(), b.end()); }};
};

TEST(SendFrame, LongMessageGoesOutInChunks) {
  Recorder rec;
  const Bytes message = longMessage(1200);
  ASSERT_TRUE(sendFrame(rec.sender, message));
  ASSERT_EQ(rec.sent.size(), 3u);
  // 1200 data bytes split into 500, 500 and 200, each with 14 bytes of overhead.
  const std::size_t sizes[] = {514, 514, 214};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const Bytes& chunk = rec.sent[i];
    ASSERT_EQ(chunk.size(), sizes[i]);
    EXPECT_EQ(chunk[0], 0xFA);
    EXPECT_EQ(chunk[1], 0xFA);
    EXPECT_EQ(u16At(chunk, 2), sizes[i] - 6);  // data length + 8
    EXPECT_EQ(chunk[4], 0x00);
    EXPECT_EQ(chunk[5], 0xF1);
    EXPECT_EQ(u16At(chunk, 6), 1);  // first message number of a new sender
    EXPECT_EQ(u16At(chunk, 8), i);
    EXPECT_EQ(u16At(chunk, 10), 3);
    const std::size_t d = sizes[i] - 14;
    // Skips the message's 4-byte head; chunk 2, for example, must hold the data from message byte
    // 1004 on.
    EXPECT_TRUE(
        std::equal(chunk.begin() + 12, chunk.begin() + 12 + d, message.begin() + 4 + 500 * i));
    EXPECT_EQ(u16At(chunk, 12 + d), crc16Arc({chunk.data(), 12 + d}));
  }
  EXPECT_EQ(rec.sender.nextMessageNumber, 2);
}

TEST(SendFrame, WholeWhenShortOrNotChunkHeaded) {
  struct Case {
    std::string name;
    Bytes message;
  };
  Bytes notFa = longMessage(1000);
  notFa[0] = notFa[1] = 0xFE;
  // The threshold applies to the whole message: 494 data bytes plus 6 make exactly 500, which is
  // not longer than 500. The one-byte case also relies on the size test coming first, since
  // message[1] does not exist there.
  const Case cases[] = {
      {"ControllerFrame", withCrc(Bytes(34, 0xFC))},
      {"FaExactly500", longMessage(494)},
      {"LongButFeFe", notFa},
      {"OneByte", hex("F9")},  // too short to seal: written as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder rec;
    ASSERT_TRUE(sendFrame(rec.sender, c.message));
    ASSERT_EQ(rec.sent.size(), 1u);
    EXPECT_EQ(rec.sent[0], c.message);
    EXPECT_EQ(rec.sender.nextMessageNumber, 1);  // only chunked messages take a number
  }
}

TEST(SendFrame, Just501BytesIsOneChunk) {
  Recorder rec;
  // 495 data bytes make a 501-byte message, just over the threshold, yet the data still fits one
  // chunk, so the count is 1.
  ASSERT_TRUE(sendFrame(rec.sender, longMessage(495)));
  ASSERT_EQ(rec.sent.size(), 1u);
  EXPECT_EQ(rec.sent[0].size(), 495u + 14u);
  EXPECT_EQ(u16At(rec.sent[0], 10), 1);
}

TEST(SendFrame, MessageNumberWrapsThroughZeroAndStillAssembles) {
  Recorder rec;
  // The first message takes 65535 and the second takes 0, which leaves 1 as the next number. Each
  // has 600 data bytes and so two chunks, putting the second message at sent[2] and sent[3].
  rec.sender.nextMessageNumber = 65535;
  ASSERT_TRUE(sendFrame(rec.sender, longMessage(600)));
  ASSERT_TRUE(sendFrame(rec.sender, longMessage(600)));
  EXPECT_EQ(rec.sender.nextMessageNumber, 1);
  ASSERT_EQ(rec.sent.size(), 4u);
  EXPECT_EQ(u16At(rec.sent[0], 6), 65535);
  EXPECT_EQ(u16At(rec.sent[2], 6), 0);

  // The receiver must not treat number 0 as "nothing in progress" and restart
  // on each chunk of it.
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  Bytes stream = concat({rec.sent[0], rec.sent[1], rec.sent[2], rec.sent[3]});
  EXPECT_TRUE(parseFrames(stream, queue, assembler).accepted);
  const Bytes expected = [] {
    Bytes m = longMessage(600);
    return rebuilt(Bytes(m.begin() + 4, m.end() - 2));
  }();
  EXPECT_EQ(queue.size(), 2u);
  Message got;
  while (queue.takeFront(got)) EXPECT_EQ(got, expected);
}

TEST(SendFrame, FailingSendStopsAfterTheFailedChunk) {
  int calls = 0;
  FrameSender sender{[&](std::span<const std::uint8_t>) {
    if (++calls == 2) throw std::runtime_error("write failed");
  }};
  EXPECT_THROW(sendFrame(sender, longMessage(1200)), std::runtime_error);
  EXPECT_EQ(calls, 2);
  // The number is taken before the first chunk is sent, so a failed message does not give it back.
  EXPECT_EQ(sender.nextMessageNumber, 2);  // the number was used
}

TEST(SendFrame, RefusesMoreChunksThanTheCountCanSay) {
  Recorder rec;
  // One data byte beyond 65535 full chunks rounds up to 65536 chunks; the 6 covers head and tail.
  // The refusal comes before a number is taken.
  Bytes huge(kMaxChunkCount * kChunkData + 1 + 6, 0x00);
  huge[0] = huge[1] = 0xFA;
  EXPECT_FALSE(sendFrame(rec.sender, huge));
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(rec.sender.nextMessageNumber, 1);
}

// Chunks travel through the parser as FA FA frames; the assembler gets their
// payloads.
TEST(ChunkAssembler, RebuildsOutOfOrderAndRepeatedChunks) {
  Recorder rec;
  const Bytes message = longMessage(1200);
  ASSERT_TRUE(sendFrame(rec.sender, message));
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  // Chunk 1 arrives first and stretches the buffer to 1000 bytes, chunk 0 fills the gap, and the
  // second copy of chunk 1 is dropped by its received flag. Without that flag the count would
  // reach 3 before chunk 2 arrived.
  Bytes stream = concat({rec.sent[1], rec.sent[0], rec.sent[1], rec.sent[2]});
  EXPECT_TRUE(parseFrames(stream, queue, assembler).accepted);
  ASSERT_EQ(queue.size(), 1u);
  Message got;
  queue.takeFront(got);
  EXPECT_EQ(got, rebuilt(Bytes(message.begin() + 4, message.end() - 2)));
  EXPECT_FALSE(assembler.inProgress());
  EXPECT_EQ(assembler.bufferedBytes(), 0u);
}

// Builds only what follows a frame's length field, so there is no FA FA and no CRC.
Bytes payload(std::uint16_t number, std::uint16_t index, std::uint16_t count, const Bytes& data,
              Bytes marker = {0x00, 0xF1}) {
  Bytes p = marker;
  for (std::uint16_t v : {number, index, count}) {
    p.push_back(static_cast<std::uint8_t>(v & 0xFF));
    p.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

TEST(ChunkAssembler, NewMessageNumberDropsTheHalfReceivedOne) {
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  assembler.addPayload(payload(7, 0, 2, Bytes(500, 0x77)));
  EXPECT_TRUE(assembler.inProgress());
  assembler.addPayload(payload(8, 1, 2, hex("88 88")));
  assembler.addPayload(
      payload(7, 1, 2, hex("77")));  // too late: 7 was dropped, this starts it over
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(assembler.currentMessageNumber(), 7);
  // Only the late chunk counts; chunk 0 of the first attempt went when number 8 arrived.
  EXPECT_EQ(assembler.receivedChunkCount(), 1);
}

// A short chunk before the last leaves zeros up to the next 500-byte offset:
// chunk i always lands at 500 * i.
TEST(ChunkAssembler, ChunkDataLandsAtItsIndexOffset) {
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  // The last chunk fixes the total length even when it comes first: 1 * 500 + 3 = 503.
  assembler.addPayload(payload(3, 1, 2, hex("B1 B2 B3")));
  assembler.addPayload(payload(3, 0, 2, hex("A1 A2")));
  ASSERT_EQ(queue.size(), 1u);
  Bytes data(503, 0x00);
  data[0] = 0xA1;
  data[1] = 0xA2;
  data[500] = 0xB1;
  data[501] = 0xB2;
  data[502] = 0xB3;
  Message got;
  queue.takeFront(got);
  EXPECT_EQ(got, rebuilt(data));
}

TEST(ChunkAssembler, IgnoresWhatIsNotAUsableChunk) {
  struct Case {
    std::string name;
    Bytes payload;
  };
  const Case cases[] = {
      {"ShorterThanHeader", hex("00 F1 01 00 00 00 01")},
      {"WrongMarker", payload(1, 0, 1, hex("01"), hex("F1 00"))},
      {"IndexNotBelowCount", payload(1, 1, 1, hex("01"))},
      {"ZeroCount", payload(1, 0, 0, hex("01"))},
      {"DataOver500", payload(1, 0, 1, Bytes(501, 0x01))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageQueue queue;
    ChunkAssembler assembler(&queue);
    assembler.addPayload(c.payload);
    EXPECT_TRUE(queue.empty());
    // The bad index and the oversized data are rejected only after the message has been started,
    // so inProgress() can be true here; the received count and buffer size are what must stay at
    // zero.
    EXPECT_EQ(assembler.receivedChunkCount(), 0);
    EXPECT_EQ(assembler.bufferedBytes(), 0u);
  }
  // Without an output queue nothing is even started.
  ChunkAssembler orphan;
  orphan.addPayload(payload(1, 0, 1, hex("01")));
  EXPECT_FALSE(orphan.inProgress());
}

TEST(ChunkAssembler, ReassembledMessageIgnoresTheQueueLimit) {
  MessageQueue queue;
  for (int i = 0; i < 200; ++i) queue.push(Message{0x01});
  ChunkAssembler assembler(&queue);
  assembler.addPayload(payload(1, 0, 1, hex("42")));
  EXPECT_EQ(queue.size(), 201u);
}

// One stray chunk that claims 65535 parts must not cost 32 MB up front.
TEST(ChunkAssembler, BufferGrowsWithReceivedChunksOnly) {
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  // Index 2 lands at offset 1000, and its two bytes bring the buffer to 1002.
  assembler.addPayload(payload(9, 2, 65535, hex("01 02")));
  EXPECT_EQ(assembler.bufferedBytes(), 1002u);
}

}  // namespace
}  // namespace vr::link
