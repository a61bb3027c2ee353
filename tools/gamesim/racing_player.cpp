#include "tools/gamesim/racing_player.h"

#include <cstring>
#include <span>

namespace vr::gamesim {

std::string bareBlockName(const std::string& name) {
  return name.rfind("Local\\", 0) == 0 ? name.substr(6) : name;
}

RacingPlayer::~RacingPlayer() {
  if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
  if (socketLibrary_) platform::socketLibraryRelease();
}

bool RacingPlayer::start(const GameEntry& game, bool bareNames, std::string& error) {
  game_ = &game;
  encoder_ = game.racing;
  if (game.telemetry == Telemetry::udpBytes) {
    socketLibrary_ = platform::socketLibraryStart() == 0;
    socket_ = platform::udpSocket();
    if (socket_ == platform::kInvalidSocket || !platform::bindLoopbackEphemeral(socket_)) {
      error = "cannot open a UDP socket (error " + std::to_string(platform::lastSocketError()) + ")";
      return false;
    }
    return true;
  }
  // The encoder's blocks, or the table's one block for a game without one.
  BlockSpec specs[2] = {};
  if (encoder_) {
    specs[0] = encoder_->blocks[0];
    specs[1] = encoder_->blocks[1];
  } else {
    specs[0] = {game.blockName, game.blockSize};
  }
  for (int i = 0; i < 2 && specs[i].name; ++i) {
    const std::string name = bareNames ? bareBlockName(specs[i].name) : specs[i].name;
    if (!blocks_[i].createOrOpen(name, specs[i].size) || !blocks_[i].mapView(specs[i].size, true)) {
      error = "cannot create block \"" + name + "\" (error " +
              std::to_string(blocks_[i].lastError()) + ")";
      return false;
    }
  }
  if (!encoder_ && game.statusOffset >= 0)
    std::memcpy(static_cast<char*>(blocks_[0].view()) + game.statusOffset, &game.statusValue, 4);
  if (game.eventName) {
    const std::string name = bareNames ? bareBlockName(game.eventName) : game.eventName;
    if (!event_.create(name)) {
      error = "cannot create event \"" + name + "\"";
      return false;
    }
  }
  return true;
}

void RacingPlayer::frame(const base::GameData& channels, bool fromScript) {
  const std::uint32_t n = frame_++;
  base::GameData c = channels;
  if (encoder_ && encoder_->ratesInRadians && fromScript)
    for (int k : {base::yaw_speed, base::roll_speed, base::pitch_speed})
      c.values[k] = degToRad(c.values[k]);
  if (game_->telemetry == Telemetry::udpBytes) {
    datagrams_.clear();
    if (encoder_) encoder_->datagrams(c, n, datagrams_);
    else datagrams_.emplace_back(264, 0);  // detection only
    for (const Datagram& d : datagrams_)
      platform::sendDatagram(socket_, platform::kLoopbackAddress,
                             static_cast<std::uint16_t>(game_->udpPort), d.data(),
                             static_cast<int>(d.size()));
    return;
  }
  if (!encoder_) return;
  std::span<std::uint8_t> views[2];
  for (int i = 0; i < 2; ++i)
    if (blocks_[i].view())
      views[i] = {static_cast<std::uint8_t*>(blocks_[i].view()), blocks_[i].viewSize()};
  encoder_->write(c, n, views);
}

}  // namespace vr::gamesim
