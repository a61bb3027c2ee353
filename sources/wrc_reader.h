#pragma once
// WRC: UDP telemetry on port 20788 (decoded by wrc_decoder.h). Each call
// takes the newest datagram waiting and drops the older ones; a datagram
// of one byte or less counts as none. Never sets groundState.
#include "base/game_data.h"
#include "sources/wrc_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kWrcPort = 20788;

class WrcReader : public UdpGameReader {
 public:
  explicit WrcReader(const GameInfo& game = gameInfo(kWrc)) : UdpGameReader(game) {}

  // True only for a datagram long enough to decode.
  bool read(base::GameData& data) override;

  // The record as the last update left it; its angles give the rates. Kept
  // across resets, all zero at start.
  base::GameData previous;
};

}  // namespace vr::sources
