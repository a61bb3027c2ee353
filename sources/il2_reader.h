#pragma once
// IL-2 Sturmovik (Great Battles): its motion-device output, 44-byte UDP
// datagrams to the address and port the user puts in the game's
// data/startup.cfg. Its documented example port, 4321, is X-Plane's, so we
// ask for a port of our own. Detected by the process "Il-2.exe" and a
// datagram on that port; decoded by il2_decoder.h. A flight simulator
// without a ground signal: groundState stays 0 (the AIR profile).
#include "base/game_data.h"
#include "sources/il2_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kIl2Port = 29350;

class Il2Reader : public UdpGameReader {
 public:
  explicit Il2Reader(const GameInfo& game = gameInfo(kIl2)) : UdpGameReader(game) {}

  // Takes every datagram waiting and applies the newest motion packet (the
  // right id, 44 bytes or more); true when it was applied (every field
  // finite). Datagrams that are not motion packets, and broken ones, count
  // as malformed and are never decoded.
  bool read(base::GameData& data) override;
};

}  // namespace vr::sources
