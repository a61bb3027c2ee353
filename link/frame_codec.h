#pragma once
// Receive-side parsing and send-side sealing of link frames. Frames are
// identified by their two header bytes:
//
//   F9 F9  8 bytes         check over 0..5 at 6..7, literal 0A 0D accepted
//   F8 F8  38 bytes        check over 0..35 at 36..37, literal 0A 0D accepted
//   FB FB  78 bytes        check over 0..75 at 76..77
//   FE FE  L + 6 bytes     L = little-endian u16 at 2..3, check at L+4..L+5
//   FA FA  L + 6 bytes     as FE FE; its L payload bytes are one chunk of a
//                          long message and go to a ChunkAssembler
//
// Check values are CRC-16/ARC, stored low byte first. Every frame the parser
// stores has its check position replaced by 0A 0D, so every received message
// ends in line feed, carriage return.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "link/chunking.h"
#include "link/message_queues.h"

namespace vr::link {

// The frame kinds, by the byte their header repeats twice.
inline constexpr std::uint8_t kShortFrame =
    0xF9;  // 8 bytes: identification, start, stream, version
inline constexpr std::uint8_t kStatusFrame = 0xF8;  // 38 bytes
inline constexpr std::uint8_t kReportFrame = 0xFB;  // 78 bytes
inline constexpr std::uint8_t kLengthFrame = 0xFE;  // L + 6 bytes
// kChunkFrame (FA, L + 6 bytes, one chunk of a long message) is chunking.h's;
// the controller frame (FC, only ever sent) is controller_frame.h's.

// The types of a short frame (its byte 2).
inline constexpr std::uint8_t kShortIdentify = 0x01;  // identification request and reply
inline constexpr std::uint8_t kShortVersion =
    0x02;                                          // received: the peer's version; sent: stream on
inline constexpr std::uint8_t kShortStart = 0x04;  // sent after identification

// What one parseFrames call found.
struct FrameParse {
  // At least one frame was accepted.
  bool accepted = false;
  // Bytes dropped because no frame started at them (garbage, or the first
  // byte of a frame whose check failed).
  std::uint32_t droppedBytes = 0;
  // Frames of a known kind, complete, whose check value did not match.
  std::uint32_t failedChecks = 0;
  // The highest version an accepted F9 F9 version report gave (type 2;
  // minor in byte 4, major in byte 5, each read as a signed byte:
  // major * 100 + minor), or none when no report came.
  std::optional<std::int32_t> peerVersion;
};

// Cuts frames off the front of `buffer` until the front cannot be (or cannot
// yet be) a frame. Accepted frames are copied onto `queue` while it holds at
// most 150 messages (later ones are lost silently); FA FA payloads go to
// `assembler`. Bytes that start no valid frame are dropped one at a time; a
// frame still incomplete stays at the front for the next call. Keeps no
// state of its own: what it learned of the peer is in the result, for the
// caller to note in its LinkState.
//
// Called by the interface loop on every identified pass (its serial receive
// buffer, controllerRxQueue) and by the UDP listen thread per datagram
// (its buffer, networkRxQueue). `buffer` and `assembler` belong to the
// calling thread; the queue locks itself per push.
FrameParse parseFrames(std::vector<std::uint8_t>& buffer, MessageQueue& queue,
                       ChunkAssembler& assembler);

// Writes the check value of all bytes but the last two into the last two, low
// byte first. A message of fewer than two bytes has no room for one and is
// left unchanged (the interface loop then writes it as it is); returns false
// in that case. Called by the interface loop on every message of
// controllerTxQueue, and by the multicast sender on auto messages while the
// peer checks them.
bool sealMessage(std::span<std::uint8_t> message);

}  // namespace vr::link
