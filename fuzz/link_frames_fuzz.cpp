// Arbitrary byte streams, in arbitrary splits, through the link's receive
// path: parseFrames with a ChunkAssembler, the receive queue drained after
// every call as readMessagemmf would. Checks what must hold whatever arrives:
// every stored message ends in 0A 0D, the bytes kept back are only ever the
// start of a frame that is not complete yet, and the assembler never holds
// more than 65535 x 500 bytes. Then the same bytes, sent as one long message
// through sendFrame, must come back whole.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/chunking.h"
#include "link/frame_codec.h"
#include "link/message_queues.h"

namespace {

using vr::link::ChunkAssembler;
using vr::link::Message;
using vr::link::MessageQueue;

void check(bool ok) {
  if (!ok) std::abort();
}

std::size_t u16At(const std::vector<std::uint8_t>& b, std::size_t offset) {
  return static_cast<std::size_t>(b[offset] | (b[offset + 1] << 8));
}

// What a buffer may still hold after a parse: fewer than eight bytes, or the
// incomplete start of a frame whose length is known from its head.
void checkLeftOver(const std::vector<std::uint8_t>& b) {
  if (b.size() < 8) return;
  check(b[0] == b[1]);
  switch (b[0]) {
    case 0xF8: check(b.size() < 38); break;
    case 0xFB: check(b.size() < 78); break;
    case 0xFE:
    case 0xFA: check(b.size() < u16At(b, 2) + 6); break;
    default: check(false);
  }
}

void drain(MessageQueue& queue) {
  Message m;
  while (queue.takeFront(m)) {
    check(m.size() >= 2 && m[m.size() - 2] == 0x0A && m[m.size() - 1] == 0x0D);
  }
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
  Message message{0xFA, 0xFA, static_cast<std::uint8_t>(size & 0xFF),
                  static_cast<std::uint8_t>(size >> 8)};
  message.insert(message.end(), data, data + size);
  message.push_back(0);
  message.push_back(0);
  vr::link::sealMessage(message);

  std::vector<std::uint8_t> wire;
  vr::link::FrameSender sender{
      [&](std::span<const std::uint8_t> b) { wire.insert(wire.end(), b.begin(), b.end()); }};
  check(vr::link::sendFrame(sender, message));

  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  const bool accepted = vr::link::parseFrames(wire, queue, assembler).accepted;
  // Up to 500 bytes the message goes whole and parses as one FA FA frame,
  // whose payload is a chunk only if the data happens to look like one:
  // nothing to compare. Longer ones come back rebuilt from their chunks.
  if (message.size() <= vr::link::kChunkData) return;
  check(accepted && wire.empty());
  Message got;
  check(queue.takeFront(got));
  check(queue.empty());
  message[message.size() - 2] = 0x0A;
  message[message.size() - 1] = 0x0D;
  check(got == message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte seeds the split sizes; the rest is the stream.
  std::uint32_t seed = data[0] * 2654435761u + 1;
  const std::uint8_t* stream = data + 1;
  const std::size_t length = size - 1;

  MessageQueue queue;
  ChunkAssembler assembler(&queue);
  std::vector<std::uint8_t> buffer;
  std::size_t pos = 0;
  while (pos < length) {
    seed = seed * 1103515245u + 12345u;
    std::size_t piece = 1 + (seed >> 16) % 97;
    if (piece > length - pos) piece = length - pos;
    buffer.insert(buffer.end(), stream + pos, stream + pos + piece);
    pos += piece;
    vr::link::parseFrames(buffer, queue, assembler);
    checkLeftOver(buffer);
    check(assembler.bufferedBytes() <= vr::link::kMaxChunkCount * vr::link::kChunkData);
    drain(queue);
  }

  roundTrip(stream, length);
  return 0;
}
