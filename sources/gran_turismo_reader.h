#pragma once
// Gran Turismo 7 on a PlayStation: the console streams its telemetry to the
// PC that sent it a one-byte heartbeat, 60 datagrams a second to UDP port
// 33740 of that PC, and stops some seconds after the last heartbeat. The
// console has no process here, so detection needs its address from the
// host (setGranTurismoAddress) and probes only while one is set: each
// probe binds 33740, sends the heartbeat to the console's port 33739 and
// waits up to 20 ms. Only datagrams from that address are taken, besides
// the sender rule every UDP reader applies (loopback or on-link).
//
// The heartbeat asks for format 'B' (316 bytes, the console's own
// accelerations); the console keeps the first format it was asked for
// until its stream times out, so datagrams of any of the four lengths are
// decoded. Never sets groundState.
#include <atomic>
#include <cstdint>

#include "base/game_data.h"
#include "sources/gran_turismo_decoder.h"
#include "sources/udp_game_reader.h"

namespace vr::sources {

inline constexpr int kGt7ReceivePort = 33740;
inline constexpr int kGt7ConsolePort = 33739;
inline constexpr std::uint8_t kGt7Heartbeat = 'B';
// While datagrams arrive a heartbeat goes out every second (the console
// wants one at least every 10 s); after 100 ms without one, every 100 ms.
inline constexpr double kGt7HeartbeatSeconds = 1.0;
inline constexpr double kGt7SilentHeartbeatSeconds = 0.1;

// The console's IPv4 address in host byte order, 0 while none is set.
// Stored by a host thread (the setGranTurismoAddress export) at any time;
// the game-source thread reads it at each probe, open and heartbeat.
std::atomic<std::uint32_t>& granTurismoAddress();
// The host's choice: a dotted IPv4 address (not 0.0.0.0 or
// 255.255.255.255) is taken; anything else is refused (false) and the
// address left as it was.
bool setGranTurismoAddress(const char* ipv4);

class GranTurismoReader : public UdpGameReader {
 public:
  explicit GranTurismoReader(const GameInfo& game = gameInfo(kGt7)) : UdpGameReader(game) {}

  bool probe() override;
  bool open() override;

  // Every 2 ms tick: the heartbeat when due, then the newest datagram that
  // decrypts to a packet, decoded; true when it was applied. A packet
  // paused or loading is no new data, so the loop holds the rig.
  bool read(base::GameData& data) override;

  std::uint64_t heartbeatsSent = 0;  // since construction

 private:
  void heartbeat(std::int64_t now);

  GranTurismoHistory history_;
  std::int64_t lastHeartbeat_ = 0;
  std::int64_t lastArrival_ = 0;
  std::uint8_t packet_[kGt7MaxLength] = {};
};

}  // namespace vr::sources
