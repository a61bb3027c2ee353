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
  // Once per 2 ms tick while X-Plane is connected: takes at most one
  // datagram. A too-short datagram is consumed and reported as no new data
  // even when more wait.
  bool read(base::GameData& data) override;
};

}  // namespace vr::sources
