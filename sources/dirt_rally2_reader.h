#pragma once
// DiRT Rally 2: its UDP telemetry on port 20778 (decoded by
// racing_udp_decoders.h). One datagram per call; a datagram of one byte or
// less counts as none waiting. Never sets groundState.
#include "base/game_data.h"
#include "sources/racing_udp_decoders.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kDirtRally2Port = 20778;

class DirtRally2Reader : public UdpGameReader {
 public:
  explicit DirtRally2Reader(const GameInfo& game = gameInfo(kDirtRally2)) : UdpGameReader(game) {}

  // True for every datagram of two bytes or more, decodable or not.
  bool read(base::GameData& data) override;
};

}  // namespace vr::sources
