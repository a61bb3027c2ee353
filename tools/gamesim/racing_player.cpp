/*
 * Plays one game's telemetry out through either a UDP socket or shared memory blocks, as its table
 * entry says. start() must succeed first: it keeps the entry and its encoder and opens the outputs
 * that frame() then fills. For a console game frame() also reads heartbeats from the same socket,
 * and they decide whether, where and in which format it sends. What start() opened before failing
 * is left to the destructor and the members.
 */
#include "tools/gamesim/racing_player.h"

#include <cstring>
#include <span>

#include "sources/gran_turismo_decoder.h"

namespace vr::gamesim {

std::string bareBlockName(const std::string& name) {
  // Searching from position 0 backwards can match only at the very start, and 6 is the prefix's
  // length.
  return name.rfind("Local\\", 0) == 0 ? name.substr(6) : name;
}

RacingPlayer::~RacingPlayer() {
  // The socket goes before the library that serves it.
  if (socket_ != platform::kInvalidSocket) platform::closeSocket(socket_);
  if (socketLibrary_) platform::socketLibraryRelease();
}

bool RacingPlayer::start(const GameEntry& game, bool bareNames, std::string& error) {
  // Only the address is kept, so the entry must outlive the player.
  game_ = &game;
  encoder_ = game.racing;
  if (game.telemetry == Telemetry::udpBytes) {
    socketLibrary_ = platform::socketLibraryStart() == 0;
    socket_ = platform::udpSocket();
    // A console needs a known port for heartbeats to reach, and a non-blocking socket so that
    // draining them cannot stall a frame. Other games only send, so any free port will do.
    const bool bound = game.consolePort
                           ? platform::bindAddress(socket_, platform::kLoopbackAddress,
                                                   static_cast<std::uint16_t>(game.consolePort)) &&
                                 platform::setNonBlocking(socket_)
                           : platform::bindLoopbackEphemeral(socket_);
    if (socket_ == platform::kInvalidSocket || !bound) {
      error =
          "cannot open a UDP socket (error " + std::to_string(platform::lastSocketError()) + ")";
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
  // A null name ends the list, so a game with one block leaves the second unmapped.
  for (int i = 0; i < 2 && specs[i].name; ++i) {
    const std::string name = bareNames ? bareBlockName(specs[i].name) : specs[i].name;
    if (!blocks_[i].createOrOpen(name, specs[i].size) || !blocks_[i].mapView(specs[i].size, true)) {
      error = "cannot create block \"" + name + "\" (error " +
              std::to_string(blocks_[i].lastError()) + ")";
      return false;
    }
  }
  // frame() writes no block without an encoder, so the status is stored once here. A negative
  // offset means the game has none.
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

namespace {

// How long the console streams after the last heartbeat.
constexpr std::chrono::seconds kConsoleTimeout{10};

std::size_t consoleLength(std::uint8_t format) {
  switch (format) {
    case 'A': return sources::kGt7LengthA;
    case '~': return sources::kGt7LengthTilde;
    case 'C': return sources::kGt7LengthC;
    default: return sources::kGt7LengthB;  // 'B', and any byte older consoles took as a heartbeat
  }
}

}  // namespace

// Drains at most 64 waiting datagrams a frame, so a flood cannot hold the frame up. With 'A' at 0
// s and 'B' at 5 s the format stays 'A', yet the stream now lasts until 15 s. The format test must
// come before lastHeartbeat_ is renewed, or the gap would always be zero.
void RacingPlayer::takeHeartbeats() {
  std::uint8_t byte[16];
  std::uint32_t from = 0;
  std::uint16_t port = 0;
  for (int i = 0; i < 64 && platform::receiveDatagram(socket_, byte, sizeof byte, &from, &port) > 0;
       ++i) {
    const auto now = std::chrono::steady_clock::now();
    if (format_ == 0 || now - lastHeartbeat_ > kConsoleTimeout) format_ = byte[0];
    lastHeartbeat_ = now;
    peer_ = from;
  }
}

void RacingPlayer::frame(const base::GameData& channels, bool fromScript) {
  // Counts each call, even one that sends nothing because no console client is asking.
  const std::uint32_t n = frame_++;
  base::GameData c = channels;
  // Works on the copy: a scripted 180 deg/s becomes 3.14159, while a recording's rates pass
  // unchanged.
  if (encoder_ && encoder_->ratesInRadians && fromScript)
    for (int k : {base::yaw_speed, base::roll_speed, base::pitch_speed})
      c.values[k] = degToRad(c.values[k]);
  if (game_->telemetry == Telemetry::udpBytes) {
    std::uint32_t to = platform::kLoopbackAddress;
    if (game_->consolePort) {
      takeHeartbeats();
      if (format_ == 0 || std::chrono::steady_clock::now() - lastHeartbeat_ > kConsoleTimeout)
        return;
      to = peer_;
    }
    datagrams_.clear();
    if (encoder_)
      encoder_->datagrams(c, n, datagrams_);
    else
      datagrams_.emplace_back(264, 0);  // detection only
    for (Datagram& d : datagrams_) {
      if (game_->consolePort) {
        // Sized before encryption, so that the padding is encrypted too. The second argument
        // changes with each frame, wrapping at 32 bits: 0x9E3779B9 for frame 0, 0x3C6EF372 for
        // frame 1.
        d.resize(consoleLength(format_));
        sources::encryptGranTurismo({d.data(), d.size()}, 0x9E3779B9u * (n + 1));
      }
      platform::sendDatagram(socket_, to, static_cast<std::uint16_t>(game_->udpPort), d.data(),
                             static_cast<int>(d.size()));
    }
    return;
  }
  if (!encoder_) return;
  std::span<std::uint8_t> views[2];
  // An unmapped block leaves its span empty, so an encoder may write only to the blocks it
  // declares.
  for (int i = 0; i < 2; ++i)
    if (blocks_[i].view())
      views[i] = {static_cast<std::uint8_t*>(blocks_[i].view()), blocks_[i].viewSize()};
  encoder_->write(c, n, views);
}

}  // namespace vr::gamesim
