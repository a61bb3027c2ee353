#include "link/crc16.h"

#include <array>

namespace vr::link {
namespace {

std::array<std::uint16_t, 256> buildTable() {
  std::array<std::uint16_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint16_t v = static_cast<std::uint16_t>(i);
    for (int bit = 0; bit < 8; ++bit) {
      v = (v & 1u) ? static_cast<std::uint16_t>((v >> 1) ^ 0xA001u)
                   : static_cast<std::uint16_t>(v >> 1);
    }
    table[i] = v;
  }
  return table;
}

}  // namespace

std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes) {
  // Built on the first call from whichever thread gets here first; the
  // initialisation of a function-local static is once-only and thread-safe.
  static const std::array<std::uint16_t, 256> table = buildTable();
  std::uint16_t crc = 0;
  for (std::uint8_t b : bytes) {
    crc = static_cast<std::uint16_t>((crc >> 8) ^ table[(crc ^ b) & 0xFFu]);
  }
  return crc;
}

}  // namespace vr::link
