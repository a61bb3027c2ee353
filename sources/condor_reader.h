#pragma once
// Condor 2: key=value datagrams on UDP port 55278 (decoded by
// condor_decoder.h), with the stored values kept across datagrams and
// reconnections.
#include <cstdint>

#include "base/game_data.h"
#include "sources/condor_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kCondorPort = 55278;

class CondorReader : public UdpGameReader {
 public:
  explicit CondorReader(const GameInfo& game = gameInfo(kCondor2)) : UdpGameReader(game) {}

  // Once per 2 ms tick while Condor 2 is connected: the newest datagram
  // of 42 bytes or more waiting, the older ones dropped.
  bool read(base::GameData& data) override;

  CondorValues stored;
};

}  // namespace vr::sources
