#pragma once
// BeamNG: UDP datagrams on port 4444 (decoded by beamng_decoder.h).
// Takes every datagram waiting; a datagram of one byte or less counts as
// none waiting. Never sets groundState.
#include "base/game_data.h"
#include "sources/beamng_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kBeamNgPort = 4444;

class BeamNgReader : public UdpGameReader {
 public:
  explicit BeamNgReader(const GameInfo& game = gameInfo(kBeamNg)) : UdpGameReader(game) {}

  // Time frame on every call; true when any datagram arrived.
  // A datagram without the "BNG1" tag is counted as malformed.
  bool read(base::GameData& data) override {
    return applyEveryDatagram(data, &applyBeamNg, &isBeamNg);
  }
};

}  // namespace vr::sources
