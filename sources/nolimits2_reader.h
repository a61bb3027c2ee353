#pragma once
// NoLimits 2: its telemetry server on TCP 127.0.0.1:15151. Every message is
// framed 'N', type (u16 BE), request id (u32 BE), data size (u16 BE), data,
// 'L'. Detection sends a handshake and waits up to 500 ms for any answer;
// the connection then sends one telemetry request per tick and takes one
// reply. All members are called by the game-source thread only.
#include <cstddef>
#include <cstdint>

#include "base/game_data.h"
#include "platform/socket.h"
#include "sources/nolimits2_decoder.h"
#include "sources/game_reader.h"

namespace vr::sources {

inline constexpr std::uint16_t kNoLimits2Port = 15151;
inline constexpr std::uint16_t kNl2TypeHandshake = 0;
inline constexpr std::uint32_t kNl2HandshakeId = 1234;
inline constexpr std::uint16_t kNl2TypeTelemetryRequest = 5;
inline constexpr std::uint32_t kNl2TelemetryId = 3243;
inline constexpr std::size_t kNl2RequestSize = 10;
inline constexpr std::size_t kNl2ReplyCapacity = 1000;

// A request with no data: 'N', type, id, size 0, 'L' (10 bytes).
void buildNl2Request(std::uint16_t type, std::uint32_t requestId,
                     std::uint8_t (&out)[kNl2RequestSize]);

class NoLimits2Reader : public GameReader {
 public:
  explicit NoLimits2Reader(const GameInfo& game = gameInfo(kNoLimits2)) : GameReader(game) {}

  // Detection: the handshake on loopback; sets the connected marker to its
  // outcome.
  bool probe() override;
  // Connect, send the handshake, wait 500 ms for a readable socket, close.
  // Says its failures as perror() prints them, each once per detection
  // episode (probeNotes): an idle engine otherwise repeats "Error
  // connecting to server: Connection refused" on every pass.
  bool handshake(const char* ipv4);
  // connectGame: the reading connection, non-blocking.
  bool open() override;
  // Once per 2 ms tick: sends the telemetry request and takes one waiting
  // reply into `reply` (replyLength bytes), one receive as one reply. True
  // when it held a new frame (nolimits2_decoder.h). The time frame is taken
  // for every reply of two bytes or more, before the reply is checked.
  bool read(base::GameData& data) override;
  // resetGame: clear the connected marker, close, release the library.
  void close() override;

  platform::SocketHandle socket = platform::kInvalidSocket;
  std::int32_t connectedMarker = 0;
  // Last frame number, previous orientation, filtered rates and speeds;
  // survives reset and reconnection.
  Nl2Motion motion;
  std::uint8_t reply[kNl2ReplyCapacity] = {};
  int replyLength = 0;
};

}  // namespace vr::sources
