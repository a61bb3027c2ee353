#include "link/chunking.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "link/crc16.h"

namespace vr::link {
namespace {

constexpr std::size_t kPayloadHeader = 8;  // marker, number, index, count

void putU16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

std::uint16_t readU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

bool sendFrame(FrameSender& sender, std::span<const std::uint8_t> message) {
  const bool chunked =
      message.size() > kChunkData && message[0] == kChunkFrame && message[1] == kChunkFrame;
  if (!chunked) {
    sender.send(message);
    return true;
  }
  // The message's own length field is not read: the data is everything
  // between the 4-byte head and the 2-byte tail.
  const std::span<const std::uint8_t> data = message.subspan(4, message.size() - 6);
  const std::size_t chunkCount = (data.size() + kChunkData - 1) / kChunkData;
  if (chunkCount > kMaxChunkCount) return false;  // the count field cannot say it

  const std::uint16_t number = sender.nextMessageNumber;
  sender.nextMessageNumber = static_cast<std::uint16_t>(number + 1);

  std::array<std::uint8_t, kChunkData + kChunkOverhead> chunk;
  for (std::size_t i = 0; i < chunkCount; ++i) {
    const std::size_t offset = i * kChunkData;
    const std::size_t d = std::min(data.size() - offset, kChunkData);
    chunk[0] = kChunkFrame;
    chunk[1] = kChunkFrame;
    putU16(&chunk[2], static_cast<std::uint32_t>(d + kPayloadHeader));
    chunk[4] = kChunkMarker[0];
    chunk[5] = kChunkMarker[1];
    putU16(&chunk[6], number);
    putU16(&chunk[8], static_cast<std::uint32_t>(i));
    putU16(&chunk[10], static_cast<std::uint32_t>(chunkCount));
    std::memcpy(&chunk[12], data.data() + offset, d);
    putU16(&chunk[12 + d], crc16Arc({chunk.data(), d + 12}));
    sender.send({chunk.data(), d + kChunkOverhead});
  }
  return true;
}

void ChunkAssembler::reset() {
  currentMessageNumber_ = 0;
  expectedChunkCount_ = 0;
  receivedChunkCount_ = 0;
  totalLength_ = 0;
  data_.clear();
  data_.shrink_to_fit();
  receivedFlags_.clear();
  receivedFlags_.shrink_to_fit();
}

void ChunkAssembler::addPayload(std::span<const std::uint8_t> payload) {
  if (outputQueue_ == nullptr || payload.size() < kPayloadHeader) return;
  if (payload[0] != kChunkMarker[0] || payload[1] != kChunkMarker[1]) return;
  const std::uint16_t number = readU16(&payload[2]);
  const std::uint16_t index = readU16(&payload[4]);
  const std::uint16_t count = readU16(&payload[6]);
  const std::span<const std::uint8_t> data = payload.subspan(kPayloadHeader);

  // "In progress" is kept by the expected count, not by a nonzero number: a
  // sender's numbering wraps through 0, and a message numbered 0 must not
  // restart itself on every chunk.
  if (!inProgress() || number != currentMessageNumber_) {
    reset();
    currentMessageNumber_ = number;
    expectedChunkCount_ = count;
    receivedFlags_.assign(count, 0);
  }
  if (index >= expectedChunkCount_ || data.size() > kChunkData) return;
  if (receivedFlags_[index] != 0) return;  // a repeated chunk

  // The buffer grows to the chunks actually received (never past
  // expected x 500), so one stray chunk claiming 65535 parts costs little.
  const std::size_t offset = static_cast<std::size_t>(index) * kChunkData;
  if (data_.size() < offset + data.size()) data_.resize(offset + data.size());
  std::copy(data.begin(), data.end(), data_.begin() + static_cast<std::ptrdiff_t>(offset));
  receivedFlags_[index] = 1;
  ++receivedChunkCount_;
  if (index == count - 1) {
    totalLength_ = static_cast<std::uint32_t>((count - 1u) * kChunkData + data.size());
  }

  if (receivedChunkCount_ != expectedChunkCount_) return;
  if (totalLength_ == 0)
    totalLength_ = static_cast<std::uint32_t>(expectedChunkCount_ * kChunkData);
  // Chunks shorter than 500 bytes before the last leave zeros behind them.
  if (data_.size() < totalLength_) data_.resize(totalLength_);
  Message message;
  message.reserve(totalLength_ + 6);
  message.push_back(kChunkFrame);
  message.push_back(kChunkFrame);
  message.push_back(static_cast<std::uint8_t>(totalLength_ & 0xFF));
  message.push_back(static_cast<std::uint8_t>((totalLength_ >> 8) & 0xFF));
  message.insert(message.end(), data_.begin(), data_.begin() + totalLength_);
  message.push_back(0x0A);
  message.push_back(0x0D);
  outputQueue_->push(std::move(message));
  reset();
}

}  // namespace vr::link
