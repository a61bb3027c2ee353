#pragma once
// Richard Burns Rally with the RSF/NGP telemetry plug-in: a packed 664-byte
// UDP datagram per physics step to port 6776. Detected by the process
// "RichardBurnsRally_SSE.exe" and a datagram on the port; decoded by
// rbr_decoder.h. groundState stays 0.
#include <cstdint>

#include "base/game_data.h"
#include "sources/rbr_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kRbrPort = 6776;

class RbrReader : public UdpGameReader {
 public:
  explicit RbrReader(const GameInfo& game = gameInfo(kRbr)) : UdpGameReader(game) {}

  // Takes every datagram waiting and applies the newest of 664 bytes; true
  // when it was a new step (a step count other than the last one taken,
  // every field finite). Other lengths and broken datagrams count as
  // malformed and are never decoded.
  bool read(base::GameData& data) override;

  // The step count of the last datagram taken; kept across reconnections,
  // so a plug-in repeating its last step after one is no new data.
  std::uint32_t lastSteps = 0xFFFFFFFF;
};

}  // namespace vr::sources
