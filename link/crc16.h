#pragma once
// CRC-16/ARC, the check value of every sealed link frame: reflected
// polynomial 0xA001, initial value 0, no final xor. Its check value over the
// ASCII text "123456789" is 0xBB3D. The 256-entry table is built once, on
// first use, under the language's thread-safe static initialisation, so any
// thread may call this at any time.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vr::link {

std::uint16_t crc16Arc(std::span<const std::uint8_t> bytes);

}  // namespace vr::link
