#pragma once
// Forza Motorsport / Forza Horizon "Data Out": UDP datagrams, about 60 a
// second, to the port the user sets in the game (5300 unless the host
// chooses another). Detected by the probe of that port alone, as WRC is;
// decoded by forza_decoder.h. Never sets groundState.
#include <atomic>

#include "base/game_data.h"
#include "sources/forza_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kForzaDefaultPort = 5300;

class ForzaReader : public UdpGameReader {
 public:
  explicit ForzaReader(const GameInfo& game = gameInfo(kForza)) : UdpGameReader(game) {}

  // The host's choice of port (the setForzaPort export, any host thread at
  // any time): 1 to 65535 is taken, anything else refused (false) and the
  // port left as it was. The game-source thread reads it at each probe and
  // open, so a change takes effect at the next detection.
  bool setPort(int port);
  int port() const { return port_.load(); }

  bool probe() override { return receiver.probe(port()) != 0; }
  bool open() override { return receiver.open(port()); }

  // Takes every datagram waiting (the game may send faster than one per
  // tick after a hitch) and applies those of a race in progress; true when
  // one was applied. In menus and pauses the game keeps sending with
  // IsRaceOn 0: no new data then, so the loop holds the rig and, after
  // its stale limit, gives the game up until detection finds it again.
  bool read(base::GameData& data) override;

 private:
  std::atomic<int> port_{kForzaDefaultPort};
};

}  // namespace vr::sources
