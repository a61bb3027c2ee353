#include "link/crc16.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "link/test_bytes.h"

namespace vr::link {
namespace {

using testing::hex;

TEST(Crc16Arc, KnownValues) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::uint16_t crc;
  };
  const std::string_view check = "123456789";
  const Case cases[] = {
      {{check.begin(), check.end()}, 0xBB3D},  // the catalogue check value
      {{}, 0x0000},                            // initial value, no final xor
      {hex("F9 F9 01 00 01 00"), 0x1188},      // identification reply, value 1
      {hex("F9 F9 01 00 02 00"), 0xE188},      // identification reply, value 2
      {hex("01"), 0xC0C1},                     // table entry 1 as is (reflected 0xA001)
      {hex("FF FF"), 0xB001},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(crc16Arc(c.bytes), c.crc) << ::testing::PrintToString(c.bytes);
  }
}

}  // namespace
}  // namespace vr::link
