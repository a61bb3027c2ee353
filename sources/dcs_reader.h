#pragma once
// DCS: the export script on the game's side sends one text datagram per
// frame to UDP port 4124: 25 decimal numbers, each at least six characters,
// separated by spaces (accelerations in g, body speeds, rates and angles in
// radians, the gear and the game clock).
#include <cstdint>
#include <span>

#include "engine/game_data.h"
#include "sources/reader.h"
#include "sources/udp_receiver.h"

namespace vr::sources {

inline constexpr int kDcsPort = 4124;
inline constexpr int kDcsNumbers = 25;
// The text buffer holds 367 characters and a terminator. A longer text is
// dropped whole: cut at 367 characters its last number would be a different
// number (a clock of "1234.5" read as "12"), and a wrong clock or angle
// moves the rig.
inline constexpr std::size_t kDcsMaxText = 367;

enum class DcsResult { accepted, tooShort, tooLong };

// Applies one datagram: its text runs to the first NUL or the end. The 25
// numbers are taken in order; a field shorter than six characters makes it
// and every later number 0, a last number without terminator reads 0.
// Then the removing gravity split. Nothing is written unless the result is
// `accepted`. Pure; never reads outside the span.
DcsResult decodeDcs(std::span<const std::uint8_t> datagram, engine::GameData& data);

// One number-taking step on the remaining text [pos, end): the value, and
// pos advanced past its terminator; pos unchanged and 0 when the field is
// missing or shorter than six characters.
double takeDcsNumber(const char* text, std::size_t end, std::size_t& pos);

class DcsReader : public ReaderCommon {
 public:
  // Game-source thread, once per 2 ms tick while DCS is connected; at most
  // one datagram per call, decoded in place in the receiver's buffer.
  bool read(engine::GameData& data);

  UdpReceiver receiver;
  std::uint64_t droppedTooLong = 0;  // datagrams over 367 characters
};

}  // namespace vr::sources
