#pragma once
// DiRT Rally 2: its UDP telemetry on port 20778, either the 96-byte custom
// motion datagram (dirt_rally2_decoder.h) or the game's standard 264-byte
// "extradata 3" output (dirt_rally2_standard_decoder.h), told apart by
// length. Each call takes the newest datagram waiting and drops the older
// ones; a datagram of one byte or less counts as none. Never sets groundState.
#include "base/game_data.h"
#include "sources/dirt_rally2_decoder.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kDirtRally2Port = 20778;

class DirtRally2Reader : public UdpGameReader {
 public:
  explicit DirtRally2Reader(const GameInfo& game = gameInfo(kDirtRally2)) : UdpGameReader(game) {}

  // True for every datagram of two bytes or more, decodable or not.
  bool read(base::GameData& data) override;

  // The record as the last standard-output update left it; its angles and
  // vertical speed give the rates. Kept across resets, all zero at start.
  base::GameData previous;
};

}  // namespace vr::sources
