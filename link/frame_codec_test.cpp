#include "link/frame_codec.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/crc16.h"
#include "link/link_state.h"
#include "link/test_bytes.h"

namespace vr::link {
namespace {

using testing::Bytes;
using testing::concat;
using testing::headed;
using testing::hex;
using testing::lengthFramed;
using testing::withCrc;
using testing::withLineEnd;

std::vector<Bytes> drain(MessageQueue& queue) {
  std::vector<Bytes> out;
  Message m;
  while (queue.takeFront(m)) out.push_back(m);
  return out;
}

struct ParseCase {
  std::string name;
  Bytes input;
  std::vector<Bytes> stored;  // what reaches the receive queue, in order
  Bytes left;                 // what stays in the buffer
  bool accepted;
};

// An FE FE frame whose length field takes in the start of a valid FE FE
// frame one byte further on: the outer check fails, only its first byte goes,
// and the inner frame is found. Zeros pad the outer frame to its length and
// are then dropped down to the last seven.
Bytes badFrameHidingAValidOne() {
  Bytes inner = lengthFramed(0xFE, {});  // FE FE 00 00 c c
  Bytes stream = concat({hex("FE"), inner});
  stream.resize(0x00FE + 6, 0x00);  // outer L = 0x00FE (bytes FE 00)
  return stream;
}

std::vector<ParseCase> parseCases() {
  const Bytes statusBody = headed(0xF8, 36);
  const Bytes reportBody = headed(0xFB, 76);
  const Bytes reportLiteral = withLineEnd(reportBody);
  const Bytes controllerFrame = withCrc(headed(0xFC, 34));
  return {
      {"IdReplyLiteral",
       hex("F9 F9 01 00 01 00 0A 0D"),
       {hex("F9 F9 01 00 01 00 0A 0D")},
       {},
       true},
      {"IdReplyChecked",
       hex("F9 F9 01 00 01 00 88 11"),
       {hex("F9 F9 01 00 01 00 0A 0D")},
       {},
       true},
      {"IdReplyValue2Checked",
       hex("F9 F9 01 00 02 00 88 E1"),
       {hex("F9 F9 01 00 02 00 0A 0D")},
       {},
       true},
      {"SevenBytesWait", hex("F9 F9 01 00 01 00 0A"), {}, hex("F9 F9 01 00 01 00 0A"), false},
      {"ShortBadCheckDropsOneByte",
       hex("F9 F9 01 00 01 00 88 12"),
       {},
       hex("F9 01 00 01 00 88 12"),
       false},
      {"GarbageBeforeFrame",
       hex("00 F9 13 FE 77 F9 F9 01 00 01 00 0A 0D"),
       {hex("F9 F9 01 00 01 00 0A 0D")},
       {},
       true},
      {"StatusLiteral", withLineEnd(statusBody), {withLineEnd(statusBody)}, {}, true},
      {"StatusChecked", withCrc(statusBody), {withLineEnd(statusBody)}, {}, true},
      {"StatusIncompleteWaits",
       Bytes(statusBody.begin(), statusBody.begin() + 20),
       {},
       Bytes(statusBody.begin(), statusBody.begin() + 20),
       false},
      {"ReportChecked", withCrc(reportBody), {withLineEnd(reportBody)}, {}, true},
      // No literal line end for FB FB: the frame is garbage, cut a byte at a time.
      {"ReportLiteralRefused",
       reportLiteral,
       {},
       Bytes(reportLiteral.end() - 7, reportLiteral.end()),
       false},
      {"ReportIncompleteWaits",
       Bytes(reportBody.begin(), reportBody.begin() + 60),
       {},
       Bytes(reportBody.begin(), reportBody.begin() + 60),
       false},
      {"LongChecked",
       lengthFramed(0xFE, hex("10 20 30")),
       {hex("FE FE 03 00 10 20 30 0A 0D")},
       {},
       true},
      {"LongLiteralRefused",
       hex("FE FE 03 00 10 20 30 0A 0D"),
       {},
       hex("03 00 10 20 30 0A 0D"),
       false},
      {"BadLongCostsOneByte",
       badFrameHidingAValidOne(),
       {hex("FE FE 00 00 0A 0D")},
       Bytes(7, 0x00),
       true},
      {"StrayLongHeaderHolds",
       concat({hex("FE FE FF FF"), Bytes(300, 0x11), hex("F9 F9 01 00 01 00 0A 0D")}),
       {},
       concat({hex("FE FE FF FF"), Bytes(300, 0x11), hex("F9 F9 01 00 01 00 0A 0D")}),
       false},
      {"FrameBehindFrames",
       concat({hex("F9 F9 01 00 02 00 0A 0D"), hex("AB CD"), withCrc(statusBody),
               lengthFramed(0xFE, hex("01 02"))}),
       {hex("F9 F9 01 00 02 00 0A 0D"), withLineEnd(statusBody), hex("FE FE 02 00 01 02 0A 0D")},
       {},
       true},
      // Nothing is looked at below eight bytes, so a complete seven-byte
      // frame waits for whatever comes next.
      {"SevenByteLongFrameWaits",
       lengthFramed(0xFE, hex("01")),
       {},
       lengthFramed(0xFE, hex("01")),
       false},
      // Controller frames are only ever sent; a received one is garbage.
      {"ControllerFrameUnknown",
       controllerFrame,
       {},
       Bytes(controllerFrame.end() - 7, controllerFrame.end()),
       false},
  };
}

TEST(ParseFrames, CasesInOneCall) {
  for (const ParseCase& c : parseCases()) {
    SCOPED_TRACE(c.name);
    MessageQueue queue;
    ChunkAssembler assembler(&queue);
    Bytes buffer = c.input;
    EXPECT_EQ(parseFrames(buffer, queue, assembler).accepted, c.accepted);
    EXPECT_EQ(drain(queue), c.stored);
    EXPECT_EQ(buffer, c.left);
  }
}

// The parse counts what it threw away: every byte that started no frame,
// and every complete frame of a known kind whose check failed.
TEST(ParseFrames, CountsDroppedBytesAndFailedChecks) {
  struct Case {
    const char* name;
    Bytes input;
    std::uint32_t dropped, failed;
  } cases[] = {
      {"Clean", hex("F9 F9 01 00 01 00 0A 0D"), 0, 0},
      {"GarbageBeforeFrame", hex("00 F9 13 FE 77 F9 F9 01 00 01 00 0A 0D"), 5, 0},
      {"ShortBadCheck", hex("F9 F9 01 00 01 00 88 12 00"), 2, 1},
      {"LongBadCheck", hex("FE FE 03 00 10 20 30 0A 0D 00 00 00 00 00 00 00"), 9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageQueue queue;
    ChunkAssembler assembler(&queue);
    Bytes buffer = c.input;
    const FrameParse parsed = parseFrames(buffer, queue, assembler);
    EXPECT_EQ(parsed.droppedBytes, c.dropped);
    EXPECT_EQ(parsed.failedChecks, c.failed);
  }
}

// Bytes arrive in pieces of any size: splitting a case's input anywhere and
// parsing after each piece must store the same frames.
TEST(ParseFrames, CasesSplitAnywhere) {
  for (const ParseCase& c : parseCases()) {
    for (std::size_t split = 1; split < c.input.size(); ++split) {
      SCOPED_TRACE(c.name + " split at " + std::to_string(split));
      MessageQueue queue;
      ChunkAssembler assembler(&queue);
      Bytes buffer(c.input.begin(), c.input.begin() + split);
      const bool first = parseFrames(buffer, queue, assembler).accepted;
      buffer.insert(buffer.end(), c.input.begin() + split, c.input.end());
      const bool second = parseFrames(buffer, queue, assembler).accepted;
      EXPECT_EQ(first || second, c.accepted);
      EXPECT_EQ(drain(queue), c.stored);
      EXPECT_EQ(buffer, c.left);
    }
  }
}

TEST(ParseFrames, ReceiveQueueTakesFramesUpTo151) {
  const Bytes frame = hex("F9 F9 01 00 01 00 0A 0D");
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  for (int i = 0; i < 150; ++i) queue.push(Message{0x01});

  Bytes buffer = concat({frame, frame});
  EXPECT_TRUE(parseFrames(buffer, queue, assembler).accepted);
  EXPECT_EQ(queue.size(), 151u);  // added at 150, lost at 151
  EXPECT_TRUE(buffer.empty());    // the lost frame is still consumed

  buffer = frame;
  EXPECT_TRUE(parseFrames(buffer, queue, assembler).accepted);  // accepted, though lost
  EXPECT_EQ(queue.size(), 151u);
}

// The parse reports the version; the state latches peerCrcCapable from it.
TEST(ParseFrames, VersionReportSetsPeerCrcCapable) {
  struct Case {
    const char* frame;
    std::optional<std::int32_t> version;
    std::int32_t after;
  };
  // Bytes 4 and 5 are the minor and major version, read as signed bytes.
  const Case cases[] = {
      {"F9 F9 02 00 1B 03 0A 0D", 327, 0},           // 3.27
      {"F9 F9 01 00 1C 03 0A 0D", std::nullopt, 0},  // not a version report
      {"F9 F9 02 00 9C 04 0A 0D", 300, 0},           // 4 * 100 - 100 = 300; unsigned would give 556
      {"F9 F9 02 00 7F FF 0A 0D", 27, 0},   // -1 * 100 + 127 = 27; unsigned would give 25627
      {"F9 F9 02 00 1C 03 0A 0D", 328, 1},  // 3.28
      {"F9 F9 02 00 00 04 0A 0D", 400, 1},  // 4.00
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    LinkState link;
    MessageQueue queue;
    ChunkAssembler assembler(&queue);
    Bytes buffer = hex(c.frame);
    const FrameParse parsed = parseFrames(buffer, queue, assembler);
    ASSERT_TRUE(parsed.accepted);
    EXPECT_EQ(parsed.peerVersion, c.version);
    notePeerVersion(link, parsed.peerVersion);
    EXPECT_EQ(link.peerCrcCapable.load(), c.after);
  }
  // Once set it stays set, whatever version follows, in one call or later.
  LinkState link;
  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  Bytes buffer = concat({hex("F9 F9 02 00 1C 03 0A 0D"), hex("F9 F9 02 00 01 01 0A 0D")});
  const FrameParse parsed = parseFrames(buffer, queue, assembler);
  ASSERT_TRUE(parsed.accepted);
  notePeerVersion(link, parsed.peerVersion);
  EXPECT_EQ(link.peerCrcCapable.load(), 1);
  buffer = hex("F9 F9 02 00 01 01 0A 0D");
  notePeerVersion(link, parseFrames(buffer, queue, assembler).peerVersion);
  EXPECT_EQ(link.peerCrcCapable.load(), 1);
}

TEST(SealMessage, WritesCheckLowByteFirst) {
  Bytes id = hex("F9 F9 01 00 02 00 0A 0D");
  EXPECT_TRUE(sealMessage(id));
  EXPECT_EQ(id, hex("F9 F9 01 00 02 00 88 E1"));

  // A sealed controller frame passes the receive-side check of its bytes.
  Bytes frame = withLineEnd(headed(0xFC, 34));
  EXPECT_TRUE(sealMessage(frame));
  EXPECT_EQ(frame, withCrc(headed(0xFC, 34)));

  Bytes two = hex("0A 0D");
  EXPECT_TRUE(sealMessage(two));
  EXPECT_EQ(two, hex("00 00"));  // the check of nothing is 0
}

// One byte has no room for a check value: it is left as it is and written so.
TEST(SealMessage, OneByteLeftUnchanged) {
  Bytes one = hex("F9");
  EXPECT_FALSE(sealMessage(one));
  EXPECT_EQ(one, hex("F9"));
  Bytes none;
  EXPECT_FALSE(sealMessage(none));
}

}  // namespace
}  // namespace vr::link
