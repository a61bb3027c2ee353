#pragma once
// X-Plane: DATA datagrams on UDP port 4321. After a 5-byte header come
// records of 36 bytes: a 32-bit data-set index and eight little-endian
// floats. We use set 3 (speeds), 17/127 (pitch, roll, heading), 66 (gear
// deflection, which also says whether the aircraft stands on the ground) and
// 135 (body accelerations and rates).
#include <cstdint>
#include <span>

#include "engine/game_data.h"
#include "sources/reader.h"
#include "sources/udp_receiver.h"

namespace vr::sources {

inline constexpr int kXPlanePort = 4321;
inline constexpr std::size_t kXPlaneMinLength = 42;  // 41 bytes or less carry nothing
inline constexpr std::size_t kXPlaneHeader = 5;
inline constexpr std::size_t kXPlaneRecord = 36;

// Applies one datagram to `data`: the records in datagram order (a later
// record of the same set wins), then the removing gravity split. Returns
// false, touching nothing, for a datagram of 41 bytes or less. Reads only
// whole records inside the span. Pure; fuzzed and benchmarked on its own.
bool decodeXPlane(std::span<const std::uint8_t> datagram, engine::GameData& data,
                  std::int32_t& groundState);

class XPlaneReader : public ReaderCommon {
 public:
  // Game-source thread, once per 2 ms tick while X-Plane is connected: takes
  // at most one datagram. A too-short datagram is consumed and reported as
  // no new data even when more wait.
  bool read(engine::GameData& data);

  UdpReceiver receiver;
};

}  // namespace vr::sources
