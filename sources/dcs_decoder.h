#pragma once
// The DCS export's text datagram: 25 decimal numbers, each at least six
// characters, separated by spaces (accelerations in g, body speeds, rates
// and angles in radians, the gear and the game clock). Pure.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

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
DcsResult decodeDcs(std::span<const std::uint8_t> datagram, base::GameData& data);

// One number-taking step on the remaining text [pos, end): the value, and
// pos advanced past its terminator; pos unchanged and 0 when the field is
// missing or shorter than six characters.
double takeDcsNumber(const char* text, std::size_t end, std::size_t& pos);

}  // namespace vr::sources
