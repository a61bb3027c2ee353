#pragma once
// Block images for the shared-memory reader tests, built from the layouts
// the games publish (no captures exist): the iRacing SDK mapping with its
// header, variable table and rotating buffers.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <span>
#include <string>
#include <vector>

namespace vr::sources::testing {

inline constexpr const char* kVarNames[] = {"LatAccel", "LongAccel", "VertAccel", "YawRate",
                                            "RollRate", "PitchRate", "Yaw",       "Roll",
                                            "Pitch",    "Speed"};

// A block of 4,096 bytes: header with up to four buffer entries, the
// variable table at 112, data buffers of 64 bytes from 2,048. Variable k
// sits at offset 4 k of each buffer; buffer b holds b * 10 + k + 0.5.
struct SdkBlock {
  static constexpr std::size_t kSize = 4096, kTable = 112, kData = 2048, kBufLen = 64;

  explicit SdkBlock(int buffers = 2,
                    std::vector<std::string> names = {std::begin(kVarNames), std::end(kVarNames)})
      : bytes(kSize, 0) {
    put<std::int32_t>(4, 1);  // connected
    put<std::int32_t>(24, static_cast<std::int32_t>(names.size()));
    put<std::int32_t>(28, kTable);
    put<std::int32_t>(32, buffers);
    put<std::int32_t>(36, kBufLen);
    for (int b = 0; b < buffers; ++b) {
      put<std::int32_t>(52 + 16 * b, static_cast<std::int32_t>(kData + kBufLen * b));
      for (std::size_t k = 0; k < std::size(kVarNames); ++k)
        putValue(b, k, static_cast<float>(b * 10 + k + 0.5));
    }
    for (std::size_t e = 0; e < names.size(); ++e) variable(e, names[e], 4 * static_cast<int>(e));
  }
  template <class T>
  SdkBlock& put(std::size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return *this;
  }
  SdkBlock& tick(int buffer, std::int32_t count) { return put(48 + 16 * buffer, count); }
  SdkBlock& putValue(int buffer, std::size_t slot, float v) {
    return put(kData + kBufLen * buffer + 4 * slot, v);
  }
  // Table entry e: the variable's offset in a buffer and its 32-byte name.
  SdkBlock& variable(std::size_t e, const std::string& name, std::int32_t offset) {
    const std::size_t at = kTable + 144 * e;
    put(at + 4, offset);
    std::memset(bytes.data() + at + 16, 0, 32);
    std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 32), bytes.begin() + at + 16);
    return *this;
  }
  std::span<const std::uint8_t> view() const { return {bytes.data(), bytes.size()}; }
  std::vector<std::uint8_t> bytes;
};

}  // namespace vr::sources::testing
