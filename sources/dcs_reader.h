#pragma once
// DCS: the export script on the game's side sends one text datagram per
// frame to UDP port 4124 (decoded by dcs_decoder.h).
#include <cstdint>

#include "base/game_data.h"
#include "sources/dcs_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kDcsPort = 4124;

class DcsReader : public UdpGameReader {
 public:
  explicit DcsReader(const GameInfo& game = gameInfo(kDcs)) : UdpGameReader(game) {}

  // Once per 2 ms tick while DCS is connected: the newest datagram
  // waiting, the older ones dropped.
  bool read(base::GameData& data) override;

  std::uint64_t droppedTooLong = 0;  // datagrams over 367 characters
};

}  // namespace vr::sources
