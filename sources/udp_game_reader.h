#pragma once
// What the UDP games share: a UdpReceiver on the port of their table row,
// probed by detection, opened by connectGame and closed by resetGame. The
// probe looks for the game's process first (when the row lists any) and
// only then listens on the port for up to 20 ms, so a game that is not
// running costs one process walk and no wait.
#include <cstddef>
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
  void newDetectionEpisode() override {
    GameReader::newDetectionEpisode();
    receiver.probeNotes.reset();
  }

  UdpReceiver receiver;
  // Datagrams that failed the game's signature (X-Plane's "DATA", BeamNG's
  // "BNG1", Live for Speed's "LFST", F1's packet format) or its length
  // test: dropped, never decoded. Since construction.
  std::uint64_t malformedDatagrams = 0;
  // Good datagrams passed over because a newer one waited behind them
  // (after a stall of the tick or of the game's sender).
  std::uint64_t skippedDatagrams = 0;

 protected:
  // A datagram's signature or length test: whether it is the game's own.
  using DatagramCheck = bool (*)(std::span<const std::uint8_t>);
  // The most datagrams one read takes off the socket (a flood is read over
  // several ticks, each bounded).
  static constexpr int kMaxDatagramsPerRead = 512;

  // Every datagram waiting (up to kMaxDatagramsPerRead): the newest that
  // `check` accepts, as a span over a copy of its own, or empty when none
  // did. The others are dropped: those `check` refuses count as malformed,
  // older good ones as skipped. So after any stall the read takes the
  // present and never replays the backlog one datagram per tick, faster
  // than the game sent it. `arrived` (may be null) says whether any
  // datagram of two bytes or more was waiting.
  std::span<const std::uint8_t> newestDatagram(DatagramCheck check, bool* arrived = nullptr);
  // The port probe alone: a datagram arrived within 20 ms.
  bool portProbe() { return receiver.probe(game().port) != 0; }
  // The next waiting datagram of two bytes or more, as a span over the
  // receiver's buffer; empty when none is waiting (or it is a lone byte).
  std::span<const std::uint8_t> nextDatagram();
  // The read of games that send several datagrams per frame: the time
  // frame on every call, then `apply` on every datagram waiting, then the
  // adding gravity split. True when any datagram arrived, applied or not.
  // A datagram that `check` (when given) refuses is counted as malformed
  // and never applied.
  bool applyEveryDatagram(base::GameData& data,
                          bool (*apply)(std::span<const std::uint8_t>, base::GameData&),
                          DatagramCheck check = nullptr);

 private:
  std::uint8_t newest_[kReceiveBufferSize] = {};
};

}  // namespace vr::sources
