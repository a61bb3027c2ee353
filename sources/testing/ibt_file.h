#pragma once
// iRacing's own files, as the iRacing tests read them: a telemetry file
// (.ibt) has the memory map's header and variable table, one data buffer
// entry, and its records one after another from that buffer's offset. A
// record is shown to the decoder as the map would show it: the same bytes
// with buffer 0 pointed at the record and given a newer tick.
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "sources/testing/recorded_files.h"

namespace vr::sources::testing {

class IbtFile {
 public:
  explicit IbtFile(const std::string& name) : bytes_(readTestdata(name)) {}

  bool valid() const { return bytes_.size() >= 144 && bufferLength() > 0; }
  std::int32_t bufferLength() const { return i32(36); }
  // The disk file's sub-header after the 112-byte header: the record count.
  std::int32_t recordCount() const { return i32(140); }
  // The whole file as a mapped view.
  std::span<const std::uint8_t> view() const { return {bytes_.data(), bytes_.size()}; }
  // The view with buffer 0 showing record r (tick r + 1).
  std::span<const std::uint8_t> record(std::int32_t r) {
    if (first_ < 0) first_ = i32(52);
    put(48, r + 1);
    put(52, first_ + r * bufferLength());
    return view();
  }

 private:
  std::int32_t i32(std::size_t at) const {
    std::int32_t v;
    std::memcpy(&v, bytes_.data() + at, 4);
    return v;
  }
  void put(std::size_t at, std::int32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }

  std::vector<std::uint8_t> bytes_;
  std::int32_t first_ = -1;
};

}  // namespace vr::sources::testing
