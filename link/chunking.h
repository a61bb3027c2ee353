#pragma once
// Chunked transfer of long messages. A sealed message longer than 500 bytes
// that begins FA FA travels as FA FA chunk frames of at most 500 data bytes:
//
//   0  FA FA      4  00 F1 (chunk marker)   8  chunk index, from 0
//   2  d + 8     6  message number        10  chunk count
//   12 d data bytes, d <= 500          12+d  CRC-16/ARC of bytes 0..11+d
//
// (all fields little-endian u16). The receiver's ChunkAssembler rebuilds the
// message as FA FA, total length (low 16 bits), the data, 0A 0D.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "link/message_queues.h"

namespace vr::link {

// The header byte of a chunk frame (FA FA) and the marker its payload
// starts with (00 F1).
inline constexpr std::uint8_t kChunkFrame = 0xFA;
inline constexpr std::uint8_t kChunkMarker[2] = {0x00, 0xF1};
inline constexpr std::size_t kChunkData = 500;
inline constexpr std::size_t kChunkOverhead = 14;
inline constexpr std::size_t kMaxChunkCount = 65535;

// Writes one byte string to the peer. The caller supplies it: the interface
// loop's writes through the link port (throwing CSerialException when the
// write fails), the multicast sender's sends one datagram. Whatever it throws
// propagates out of sendFrame. The span is valid only during the call.
using SendOperation = std::function<void(std::span<const std::uint8_t>)>;

// One per sending thread; the serial one lives for the process so its
// message number carries across runs of the interface loop.
struct FrameSender {
  SendOperation send;
  // Number of the next chunked message; starts at 1 and wraps 65535 -> 0.
  std::uint16_t nextMessageNumber = 1;
};

// Sends a sealed message: chunked when it is longer than 500 bytes and begins
// FA FA (its data is the message without the first 4 and last 2 bytes),
// otherwise with one call of the send operation. Each chunk is built on the
// stack: nothing allocates. Returns false, sending nothing, when the data
// would need more than 65535 chunks (the count field is 16 bits). An
// exception of the send operation propagates; later chunks are not sent.
bool sendFrame(FrameSender& sender, std::span<const std::uint8_t> message);

// Rebuilds chunked messages received as FA FA payloads (the L bytes after an
// FA FA frame's length field). One per receiving thread, created when the
// thread starts; it keeps one partial message across parser calls until that
// completes or a chunk of another message number arrives, which discards it.
// Completed messages are pushed onto the output queue at any count. An
// assembler without an output queue ignores all input. Holds at most
// 65535 x 500 bytes of partial data.
class ChunkAssembler {
 public:
  explicit ChunkAssembler(MessageQueue* outputQueue = nullptr) : outputQueue_(outputQueue) {}

  // Takes one chunk payload: 00 F1, message number, index, count, data.
  void addPayload(std::span<const std::uint8_t> payload);

  bool inProgress() const { return expectedChunkCount_ != 0; }
  std::uint16_t currentMessageNumber() const { return currentMessageNumber_; }
  std::uint16_t receivedChunkCount() const { return receivedChunkCount_; }
  std::size_t bufferedBytes() const { return data_.size(); }

 private:
  void reset();

  MessageQueue* outputQueue_;
  std::uint16_t currentMessageNumber_ = 0;
  std::uint16_t expectedChunkCount_ = 0;
  std::uint16_t receivedChunkCount_ = 0;
  std::uint32_t totalLength_ = 0;
  std::vector<std::uint8_t> data_;           // expected x 500 bytes
  std::vector<std::uint8_t> receivedFlags_;  // one per expected chunk
};

}  // namespace vr::link
