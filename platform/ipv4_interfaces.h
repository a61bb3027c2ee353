#pragma once
// The machine's IPv4 interface addresses with their on-link prefix, for the
// telemetry sender filter. Win32: GetAdaptersAddresses (OnLinkPrefixLength);
// POSIX: getifaddrs. Allocates; call it when a source is opened, never on the
// 2 ms tick.
#include <cstdint>
#include <vector>

namespace vr::platform {

struct Ipv4Interface {
  std::uint32_t address = 0;  // host byte order
  std::uint32_t netmask = 0;  // host byte order, e.g. 0xFFFFFF00 for a /24
};

// Interfaces that are up and carry an IPv4 address. Empty on failure.
std::vector<Ipv4Interface> ipv4Interfaces();

}  // namespace vr::platform
