/*
 * Produces key stream in 64-byte blocks and XORs it over the caller's buffer. salsa20Xor lays out
 * key, nonce and counter as sixteen words, and coreWords mixes them into one block per counter
 * value; salsa20Core runs the same mixing on a raw 64-byte input. No state survives a call, so the
 * caller supplies the starting counter.
 */
#include "sources/salsa20.h"

namespace vr::sources {

namespace {

constexpr std::uint32_t rotl(std::uint32_t v, int n) { return v << n | v >> (32 - n); }

// Assembled byte by byte, so neither the host's byte order nor the pointer's alignment matters.
std::uint32_t load(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

void store(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

// From the second line on, each step reads the word changed just before it, so the four can't be
// reordered.
void quarterRound(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d) {
  b ^= rotl(a + d, 7);
  c ^= rotl(b + a, 9);
  d ^= rotl(c + b, 13);
  a ^= rotl(d + c, 18);
}

void coreWords(const std::uint32_t in[16], std::uint8_t out[64]) {
  std::uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = in[i];
  for (int i = 0; i < 10; ++i) {            // ten double rounds: Salsa20/20
    quarterRound(x[0], x[4], x[8], x[12]);  // columns
    quarterRound(x[5], x[9], x[13], x[1]);
    quarterRound(x[10], x[14], x[2], x[6]);
    quarterRound(x[15], x[3], x[7], x[11]);
    quarterRound(x[0], x[1], x[2], x[3]);  // rows
    quarterRound(x[5], x[6], x[7], x[4]);
    quarterRound(x[10], x[11], x[8], x[9]);
    quarterRound(x[15], x[12], x[13], x[14]);
  }
  // The rounds alone could be run backwards; adding the input words prevents that.
  for (int i = 0; i < 16; ++i) store(out + 4 * i, x[i] + in[i]);
}

}  // namespace

void salsa20Core(const std::uint8_t in[64], std::uint8_t out[64]) {
  std::uint32_t w[16];
  for (int i = 0; i < 16; ++i) w[i] = load(in + 4 * i);
  coreWords(w, out);
}

void salsa20Xor(const std::uint8_t key[32], const std::uint8_t nonce[8], std::uint64_t counter,
                std::uint8_t* data, std::size_t size) {
  // "expand 32-byte k" on the diagonal, the key around it, nonce and
  // counter in the middle.
  std::uint32_t state[16] = {
      0x61707865,
      load(key),
      load(key + 4),
      load(key + 8),
      load(key + 12),
      0x3320646e,
      load(nonce),
      load(nonce + 4),
      0,
      0,
      0x79622d32,
      load(key + 16),
      load(key + 20),
      load(key + 24),
      load(key + 28),
      0x6b206574,
  };
  std::uint8_t stream[64];
  // 100 bytes from counter 5 take all of block 5 and 36 bytes of block 6. The rest of block 6 is
  // dropped, so data split over several calls must be cut at multiples of 64.
  for (std::size_t at = 0; at < size; at += 64, ++counter) {
    state[8] = static_cast<std::uint32_t>(counter);
    state[9] = static_cast<std::uint32_t>(counter >> 32);
    coreWords(state, stream);
    const std::size_t n = size - at < 64 ? size - at : 64;
    for (std::size_t i = 0; i < n; ++i) data[at + i] ^= stream[i];
  }
}

}  // namespace vr::sources
