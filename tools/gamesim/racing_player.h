#pragma once
// Puts one racing game's telemetry where the engine looks for it: sends its
// datagrams to the game's port on loopback, or publishes its blocks (and
// iRacing's event) and rewrites them each frame. gamesim's main loop calls
// frame() 60 times a second (or at --rate) with the lap's or a
// recording's channels.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/socket.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/racing_encoders.h"

namespace vr::gamesim {

// "Local\acpmf_physics" as a Proton game's bridge publishes it on Linux:
// "acpmf_physics". Other names stay as they are.
std::string bareBlockName(const std::string& name);

class RacingPlayer {
 public:
  RacingPlayer() = default;
  ~RacingPlayer();
  RacingPlayer(const RacingPlayer&) = delete;
  RacingPlayer& operator=(const RacingPlayer&) = delete;

  // Opens the socket or creates the blocks; false with a reason.
  // bareNames: publish "Local\" names without the prefix.
  bool start(const GameEntry& game, bool bareNames, std::string& error);
  // One frame of telemetry for these channels (engine units: rates in
  // deg/s; converted here for a game whose rates the engine shows in rad/s
  // when fromScript is set).
  void frame(const base::GameData& channels, bool fromScript);

 private:
  const GameEntry* game_ = nullptr;
  const RacingEncoder* encoder_ = nullptr;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  bool socketLibrary_ = false;
  platform::SharedMemory blocks_[2];
  platform::NamedEvent event_;
  std::vector<Datagram> datagrams_;
  std::uint32_t frame_ = 0;
  // The console (GameEntry::consolePort): who asked, in which format, and
  // when the last heartbeat came. The format asked first sticks until the
  // stream times out.
  void takeHeartbeats();
  std::uint32_t peer_ = 0;
  std::uint8_t format_ = 0;
  std::chrono::steady_clock::time_point lastHeartbeat_{};
};

}  // namespace vr::gamesim
