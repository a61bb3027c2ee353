#pragma once
// iRacing's telemetry mapping: a header, a table of variable descriptions
// and several rotating data buffers, all placed by offsets the block itself
// carries. Pure: the mapped view in, channels out. The header is re-read on
// every call (the simulator may rewrite it when it restarts a session), and
// every offset and length in it is checked against the view before a byte
// is touched, so a malformed header is a call without new data, never a
// read outside the view. Called by IRacingReader once per 2 ms tick.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::int32_t kIRacingNoTick = 2147483647;  // nothing read yet
inline constexpr std::size_t kIRacingCopySize = 10000;      // smallest copy buffer
inline constexpr std::size_t kIRacingBufferTable = 48;      // entry i at 48 + 16 i
inline constexpr std::size_t kIRacingBufferEntry = 16;
inline constexpr std::size_t kIRacingVarEntry = 144;
inline constexpr std::size_t kIRacingVarName = 16;  // 32 characters, NUL-padded
inline constexpr std::size_t kIRacingVarNameLength = 32;

// Byte offsets: in the header, in a buffer table entry and in a variable
// table entry. Every field is an int32.
namespace iracing {
inline constexpr std::size_t kStatus = 4;           // bit 0: the simulator is connected
inline constexpr std::size_t kVarCount = 24;        // entries in the variable table
inline constexpr std::size_t kVarTable = 28;        // where the variable table starts
inline constexpr std::size_t kBufferCount = 32;     // entries in the buffer table
inline constexpr std::size_t kBufferLength = 36;    // bytes of each data buffer
inline constexpr std::size_t kBufferTickCount = 0;  // buffer entry: its tick count
inline constexpr std::size_t kBufferOffset = 4;     // buffer entry: where its data starts
inline constexpr std::size_t kVarOffset = 4;        // variable entry: its place in a buffer
}  // namespace iracing

// The header fields we use, each checked against the view.
struct IRacingLayout {
  bool connected = false;        // status bit 0
  std::int32_t latestTick = 0;   // the largest tick count, lower index on ties
  std::size_t latestOffset = 0;  // its data, bufferLength bytes inside the view
  std::size_t bufferLength = 0;
  std::size_t varTable = 0;  // varCount entries of 144 bytes inside the view
  std::size_t varCount = 0;
};

// False when the header does not fit the view or describes data outside it:
// fewer than 8 bytes; or, with the simulator connected, no data buffer, a
// buffer table past the view, a negative count, offset or length, the
// latest buffer or the variable table reaching past the view, or a buffer
// longer than `copyCapacity`. While the simulator is not connected only the
// status is read.
bool parseIRacingHeader(std::span<const std::uint8_t> view, std::size_t copyCapacity,
                        IRacingLayout& layout);

enum class IRacingRead {
  kMalformed,  // header rejected; nothing changed
  kStopped,    // simulator not connected; last tick back to "nothing read"
  kSame,       // no newer buffer
  kRestarted,  // the latest tick fell below the last one; only the count taken
  kNewBuffer,  // a newer buffer copied and its variables applied
};

// One look at the mapping: picks the latest data buffer and, when it is
// newer than `lastTickCount`, copies it into `copy` and sets the channels
// of the variables it finds ("LatAccel" ... "Pitch", "Speed"). A variable
// whose name is missing from the table, or whose offset leaves no 4 bytes
// inside the buffer, leaves its channel as it was. The channels with
// gravity are set so that the removing split, which is the caller's (it
// runs on every call, new buffer or not), leaves the car's own
// accelerations.
IRacingRead decodeIRacing(std::span<const std::uint8_t> view, std::span<std::uint8_t> copy,
                          std::int32_t& lastTickCount, base::GameData& data);

}  // namespace vr::sources
