// The interface list carries the loopback interface with its /8, so the
// sender filter always has something true to compare against.
#include "platform/ipv4_interfaces.h"

#include <gtest/gtest.h>

namespace vr::platform {
namespace {

TEST(Ipv4Interfaces, ListsLoopbackWithItsPrefix) {
  const auto list = ipv4Interfaces();
  bool loopback = false;
  for (const auto& i : list) {
    if (i.address == 0x7F000001u) {
      loopback = true;
      EXPECT_EQ(i.netmask, 0xFF000000u);
    }
    // A netmask is a run of ones from the top.
    const std::uint32_t host = ~i.netmask;
    EXPECT_EQ(host & (host + 1), 0u) << std::hex << i.netmask;
  }
  EXPECT_TRUE(loopback);
}

}  // namespace
}  // namespace vr::platform
