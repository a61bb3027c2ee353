#pragma once
// X-Plane: DATA datagrams on UDP port 4321 (decoded by xplane_decoder.h).
#include <cstdint>

#include "base/game_data.h"
#include "sources/reader.h"
#include "sources/udp_receiver.h"
#include "sources/xplane_decoder.h"

namespace vr::sources {

inline constexpr int kXPlanePort = 4321;

class XPlaneReader : public ReaderCommon {
 public:
  // Game-source thread, once per 2 ms tick while X-Plane is connected: takes
  // at most one datagram. A too-short datagram is consumed and reported as
  // no new data even when more wait.
  bool read(base::GameData& data);

  UdpReceiver receiver;
};

}  // namespace vr::sources
