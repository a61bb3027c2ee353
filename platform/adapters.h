#pragma once
// The machine's network adapters as the IPv4 adapter-address query reports
// them, for choosing the wired adapter the multicast sender sends from.
// Win32: GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX), first with
// no buffer to learn the size, then into a buffer of that size.
// POSIX: getifaddrs; the interface type from the link's ARPHRD type (and
// sysfs for wireless links, which also report Ethernet framing), the metric
// from the lowest-metric IPv4 route through the link (/proc/net/route).
// Allocates; called once when a multicast sender starts, never on a tick.
#include <cstdint>
#include <string>
#include <vector>

namespace vr::platform {

// Interface types and operational status, numbered as the IP Helper API
// numbers them (IANA ifType, RFC 2863 ifOperStatus).
inline constexpr std::uint32_t kIfTypeOther = 1;
inline constexpr std::uint32_t kIfTypeEthernet = 6;  // Ethernet CSMA/CD
inline constexpr std::uint32_t kIfTypeLoopback = 24;
inline constexpr std::uint32_t kIfTypeWireless = 71;  // IEEE 802.11
inline constexpr std::uint32_t kIfTypeTunnel = 131;
inline constexpr std::uint32_t kOperStatusUp = 1;
inline constexpr std::uint32_t kOperStatusDown = 2;

// The query's result codes that callers tell apart.
inline constexpr std::uint32_t kAdapterQuerySuccess = 0;
inline constexpr std::uint32_t kAdapterQueryBufferOverflow = 111;  // ERROR_BUFFER_OVERFLOW

struct UnicastAddress {
  bool ipv4 = false;
  std::uint32_t address = 0;  // host byte order, when ipv4
};

struct AdapterRecord {
  std::u16string friendlyName;  // UTF-16 as the system gives it; empty when absent
  std::uint32_t operStatus = kOperStatusDown;
  std::uint32_t ifType = kIfTypeOther;
  std::uint32_t ipv4Metric = 0;
  std::vector<UnicastAddress> unicast;  // in the system's order
};

// Where the query stopped. Each failure carries the code the system gave
// (GetLastError-style result, or errno on POSIX).
enum class AdapterQueryStep {
  listed,            // adapters filled, in the system's order
  sizeQueryFailed,   // the size query returned something other than overflow
  allocationFailed,  // the buffer of the reported size could not be had
  queryFailed,       // the query into the buffer did not succeed
};

struct AdapterList {
  AdapterQueryStep step = AdapterQueryStep::listed;
  std::uint32_t code = 0;
  std::vector<AdapterRecord> adapters;
};

AdapterList listAdapters();

}  // namespace vr::platform
