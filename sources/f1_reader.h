#pragma once
// F1 23/24: UDP packets on port 20777 (decoded by f1_decoder.h),
// several per frame. Takes every datagram waiting, so the game is never
// left behind; a datagram of one byte or less counts as none waiting.
// Never sets groundState.
#include "base/game_data.h"
#include "sources/f1_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kF1Port = 20777;

class F1Reader : public UdpGameReader {
 public:
  explicit F1Reader(const GameInfo& game = gameInfo(kF1)) : UdpGameReader(game) {}

  // The time frame is taken on every call, so it is the interval between
  // calls. True when any datagram arrived, applied or not.
  // One of another packet format is counted as malformed; the game's
  // other packets (other lengths) are passed over.
  bool read(base::GameData& data) override {
    return applyEveryDatagram(data, &applyF1, &isF1Packet);
  }
};

}  // namespace vr::sources
