#pragma once
// NoLimits 2 telemetry replies as the server frames them, for the decoder
// and physics tests: 'N', type 6, request id, data size 76, big-endian
// fields, 'L'.
#include <cstdint>
#include <cstring>
#include <vector>

#include "sources/nolimits2_decoder.h"

namespace vr::sources::testing {

using Bytes = std::vector<std::uint8_t>;

struct Fields {
  std::int32_t state = 1;
  std::int32_t frame = 1;
  float speed = 0;
  float position[3] = {};
  float q[4] = {0, 0, 0, 1};  // x, y, z, w
  float g[3] = {0, 1, 0};     // at rest on level track
};

inline void putBe32(Bytes& b, std::size_t at, std::uint32_t u) {
  b[at] = static_cast<std::uint8_t>(u >> 24);
  b[at + 1] = static_cast<std::uint8_t>(u >> 16);
  b[at + 2] = static_cast<std::uint8_t>(u >> 8);
  b[at + 3] = static_cast<std::uint8_t>(u);
}
inline void putBeF32(Bytes& b, std::size_t at, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  putBe32(b, at, u);
}

// A telemetry reply as the server frames it: 'N', type 6, request id, data
// size 76, the fields, 'L'.
inline Bytes reply(const Fields& f) {
  Bytes b(kNl2TelemetryLength, 0);
  b[0] = 'N';
  b[2] = kNl2TypeTelemetry;
  putBe32(b, 3, 3243);
  b[8] = kNl2TelemetryDataSize;
  putBe32(b, 9, static_cast<std::uint32_t>(f.state));
  putBe32(b, 13, static_cast<std::uint32_t>(f.frame));
  putBeF32(b, 41, f.speed);
  for (int i = 0; i < 3; ++i) putBeF32(b, 45 + 4 * i, f.position[i]);
  for (int i = 0; i < 4; ++i) putBeF32(b, 57 + 4 * i, f.q[i]);
  for (int i = 0; i < 3; ++i) putBeF32(b, 73 + 4 * i, f.g[i]);
  b[85] = 'L';
  return b;
}

}  // namespace vr::sources::testing
