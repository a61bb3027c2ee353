#pragma once
// What the UDP games share: a UdpReceiver on the port of their table row,
// probed by detection, opened by connectGame and closed by resetGame. The
// probe looks for the game's process first (when the row lists any) and
// only then listens on the port for up to 20 ms, so a game that is not
// running costs one process walk and no wait.
#include <cstdint>
#include <span>

#include "sources/game_reader.h"
#include "sources/udp_receiver.h"

namespace vr::sources {

class UdpGameReader : public GameReader {
 public:
  using GameReader::GameReader;

  bool probe() override;
  bool open() override { return receiver.open(game().port); }
  void close() override { receiver.close(); }

  UdpReceiver receiver;

 protected:
  // The port probe alone: a datagram arrived within 20 ms.
  bool portProbe() { return receiver.probe(game().port) != 0; }
  // The next waiting datagram of two bytes or more, as a span over the
  // receiver's buffer; empty when none is waiting (or it is a lone byte).
  std::span<const std::uint8_t> nextDatagram();
  // The read of games that send several datagrams per frame: the time
  // frame on every call, then `apply` on every datagram waiting, then the
  // adding gravity split. True when any datagram arrived, applied or not.
  bool applyEveryDatagram(base::GameData& data,
                          bool (*apply)(std::span<const std::uint8_t>, base::GameData&));
};

}  // namespace vr::sources
