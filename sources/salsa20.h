#pragma once
// Salsa20/20, the stream cipher Gran Turismo 7 encrypts its telemetry with,
// written from the algorithm's public definition: a 256-bit key, an 8-byte
// nonce and a 64-bit block counter (words 8 and 9 of the state) give 64
// bytes of key stream per block. Pure and allocation-free; the GT7 reader
// runs it on the game-source thread once per datagram (a few hundred bytes,
// six blocks at most).
#include <cstddef>
#include <cstdint>

namespace vr::sources {

// The core: 20 rounds over the 16 little-endian words of `in`, added to the
// input, written as 64 bytes.
void salsa20Core(const std::uint8_t in[64], std::uint8_t out[64]);

// XORs `size` bytes of `data` in place with the key stream of `key` (32
// bytes) and `nonce` (8 bytes), from block `counter` on. Encrypting and
// decrypting are the same call.
void salsa20Xor(const std::uint8_t key[32], const std::uint8_t nonce[8], std::uint64_t counter,
                std::uint8_t* data, std::size_t size);

}  // namespace vr::sources
