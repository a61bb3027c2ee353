#pragma once
// Choice of the adapter the multicast sender sends from: the active wired
// Ethernet adapter with the lowest IPv4 route metric. Every step is logged to
// the caller's ErrorLog, so a user can read why a machine sends from one
// adapter or from none. Runs on the multicast sender's thread at its start;
// keeps no state between calls.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_log.h"
#include "platform/adapters.h"
#include "platform/utf16_text.h"

namespace vr::net {

// A metric at or above this is never selected.
inline constexpr std::uint32_t kNoMetric = 0x7FFFFFFF;

// The selection over one adapter list, in the list's order: the IPv4 address
// of the chosen adapter as dotted-decimal text, or empty when the query
// failed, no adapter qualifies, or the chosen one has no IPv4 address.
// Among equal lowest metrics the first listed wins.
std::string selectPreferredAdapter(const platform::AdapterList& list, base::ErrorLog& log);

// Asks the system for its IPv4 adapters and selects among them.
std::string GetPreferredEthernetAdapter(base::ErrorLog& log);

// UTF-16 to UTF-8 (the adapters' friendly names); an unpaired surrogate
// becomes U+FFFD.
using platform::utf16ToUtf8;

// Host-order IPv4 address as dotted decimal, e.g. "10.231.0.1".
std::string ipv4Text(std::uint32_t address);

}  // namespace vr::net
