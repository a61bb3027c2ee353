#pragma once
// X-Plane: DATA datagrams on UDP port 4321 (decoded by xplane_decoder.h).
#include <cstdint>

#include "base/game_data.h"
#include "sources/udp_game_reader.h"
#include "sources/xplane_decoder.h"

namespace vr::sources {

inline constexpr int kXPlanePort = 4321;

class XPlaneReader : public UdpGameReader {
 public:
  explicit XPlaneReader(const GameInfo& game = gameInfo(kXPlane)) : UdpGameReader(game) {}

  // The port first, then the process: X-Plane is looked for by its
  // datagrams even while its process is not listed yet.
  bool probe() override { return portProbe() && anyRunning(game().executables); }
  // Once per 2 ms tick while X-Plane is connected: takes the newest DATA
  // datagram waiting and drops the rest; one that is too short or lacks
  // the header is counted as malformed and never decoded.
  bool read(base::GameData& data) override;
};

}  // namespace vr::sources
