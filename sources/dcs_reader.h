#pragma once
// DCS: the export script on the game's side sends one text datagram per
// frame to UDP port 4124 (decoded by dcs_decoder.h).
#include <cstdint>

#include "base/game_data.h"
#include "sources/dcs_decoder.h"
#include "sources/reader.h"
#include "sources/udp_receiver.h"

namespace vr::sources {

inline constexpr int kDcsPort = 4124;

class DcsReader : public ReaderCommon {
 public:
  // Game-source thread, once per 2 ms tick while DCS is connected; at most
  // one datagram per call, decoded in place in the receiver's buffer.
  bool read(base::GameData& data);

  UdpReceiver receiver;
  std::uint64_t droppedTooLong = 0;  // datagrams over 367 characters
};

}  // namespace vr::sources
