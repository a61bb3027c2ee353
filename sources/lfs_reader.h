#pragma once
// Live for Speed: OutSim datagrams on UDP port 4123 (decoded by
// lfs_decoder.h). Takes every datagram waiting. Never sets
// groundState.
#include <cstdint>

#include "base/game_data.h"
#include "sources/lfs_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kLfsPort = 4123;

class LfsReader : public UdpGameReader {
 public:
  explicit LfsReader(const GameInfo& game = gameInfo(kLfs)) : UdpGameReader(game) {}

  // Time frame on every call; true when any datagram arrived. After the
  // first datagram, a shorter one ends the call.
  bool read(base::GameData& data) override;

  // The first 280 bytes of the last datagram that long; kept across resets.
  std::uint8_t lastDatagram[kLfsLength] = {};
};

}  // namespace vr::sources
