#include "link/frame_codec.h"

#include "link/crc16.h"

namespace vr::link {
namespace {

constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::uint8_t kCarriageReturn = 0x0D;

constexpr std::size_t kShortLength = 8;    // F9 F9
constexpr std::size_t kStatusLength = 38;  // F8 F8
constexpr std::size_t kReportLength = 78;  // FB FB
constexpr std::size_t kLengthFramed = 6;   // FE FE / FA FA: header, length, check

std::uint16_t readU16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

bool isLineEnd(const std::uint8_t* p) { return p[0] == kLineFeed && p[1] == kCarriageReturn; }

// The check value of the first `covered` bytes sits right behind them.
bool checkMatches(const std::uint8_t* frame, std::size_t covered) {
  return crc16Arc({frame, covered}) == readU16(frame + covered);
}

void store(const std::uint8_t* frame, std::size_t length, MessageQueue& queue) {
  Message copy(frame, frame + length);
  copy[length - 2] = kLineFeed;
  copy[length - 1] = kCarriageReturn;
  queue.pushIfBelow(std::move(copy), kReceiveQueueLimit);
}

// A version report is type 2 with the version in bytes 4 (minor) and 5
// (major), each read as a signed byte.
void noteVersion(const std::uint8_t* frame, FrameParse& result) {
  if (frame[2] != kShortVersion) return;
  const std::int32_t version =
      static_cast<std::int8_t>(frame[5]) * 100 + static_cast<std::int8_t>(frame[4]);
  if (!result.peerVersion || version > *result.peerVersion) result.peerVersion = version;
}

}  // namespace

FrameParse parseFrames(std::vector<std::uint8_t>& buffer, MessageQueue& queue,
                       ChunkAssembler& assembler) {
  FrameParse result;
  const std::uint8_t* const bytes = buffer.data();
  const std::size_t size = buffer.size();
  // Frames are cut at `pos` and the consumed prefix is erased once at the
  // end, so a long run of garbage costs one pass, not one move per byte.
  std::size_t pos = 0;
  while (size - pos >= kShortLength) {
    const std::uint8_t* frame = bytes + pos;
    const std::size_t available = size - pos;
    const std::uint8_t header = frame[0];
    if (frame[1] == header) {
      if (header == kShortFrame) {
        if (isLineEnd(frame + 6) || checkMatches(frame, 6)) {
          store(frame, kShortLength, queue);
          noteVersion(frame, result);
          result.accepted = true;
          pos += kShortLength;
          continue;
        }
        ++result.failedChecks;
      } else if (header == kStatusFrame || header == kReportFrame) {
        const bool literalAllowed = header == kStatusFrame;
        const std::size_t length = header == kStatusFrame ? kStatusLength : kReportLength;
        if (available < length) break;  // wait for the rest
        if ((literalAllowed && isLineEnd(frame + length - 2)) || checkMatches(frame, length - 2)) {
          store(frame, length, queue);
          result.accepted = true;
          pos += length;
          continue;
        }
        ++result.failedChecks;
      } else if (header == kLengthFrame || header == kChunkFrame) {
        const std::size_t payload = readU16(frame + 2);
        const std::size_t length = payload + kLengthFramed;
        if (available < length) break;  // a stray header with a large length holds the parse
        if (checkMatches(frame, payload + 4)) {
          if (header == kLengthFrame) {
            store(frame, length, queue);
          } else {
            assembler.addPayload({frame + 4, payload});
          }
          result.accepted = true;
          pos += length;
          continue;
        }
        ++result.failedChecks;
      }
    }
    ++pos;  // no frame starts here
    ++result.droppedBytes;
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(pos));
  return result;
}

bool sealMessage(std::span<std::uint8_t> message) {
  if (message.size() < 2) return false;
  const std::size_t covered = message.size() - 2;
  const std::uint16_t crc = crc16Arc(message.first(covered));
  message[covered] = static_cast<std::uint8_t>(crc & 0xFF);
  message[covered + 1] = static_cast<std::uint8_t>(crc >> 8);
  return true;
}

}  // namespace vr::link
