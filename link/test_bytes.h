#pragma once
// Test helpers: byte strings written as hex text, and frames built around a
// body. Used by the link unit tests only.
#include <cstdint>
#include <string_view>
#include <vector>

#include "link/crc16.h"

namespace vr::link::testing {

using Bytes = std::vector<std::uint8_t>;

// "F9 F9 01 00" -> {0xF9, 0xF9, 0x01, 0x00}; spaces are ignored.
inline Bytes hex(std::string_view text) {
  Bytes out;
  int high = -1;
  for (char c : text) {
    int v;
    if (c >= '0' && c <= '9')
      v = c - '0';
    else if (c >= 'A' && c <= 'F')
      v = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high << 4 | v));
      high = -1;
    }
  }
  return out;
}

inline Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// `body` followed by its CRC-16/ARC, low byte first.
inline Bytes withCrc(Bytes body) {
  const std::uint16_t crc = crc16Arc(body);
  body.push_back(static_cast<std::uint8_t>(crc & 0xFF));
  body.push_back(static_cast<std::uint8_t>(crc >> 8));
  return body;
}

// `body` followed by a literal line feed, carriage return.
inline Bytes withLineEnd(Bytes body) {
  body.push_back(0x0A);
  body.push_back(0x0D);
  return body;
}

// A two-byte header followed by `fill` up to `length - 2` bytes in total.
inline Bytes headed(std::uint8_t header, std::size_t bodyLength, std::uint8_t fill = 0x5A) {
  Bytes out(bodyLength, fill);
  out[0] = out[1] = header;
  for (std::size_t i = 2; i < bodyLength; ++i) out[i] = static_cast<std::uint8_t>(fill + i);
  return out;
}

// An FE FE or FA FA frame with the given payload, sealed.
inline Bytes lengthFramed(std::uint8_t header, const Bytes& payload) {
  Bytes body{header, header, static_cast<std::uint8_t>(payload.size() & 0xFF),
             static_cast<std::uint8_t>(payload.size() >> 8)};
  body.insert(body.end(), payload.begin(), payload.end());
  return withCrc(body);
}

}  // namespace vr::link::testing
