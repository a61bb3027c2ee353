/*
 * Reduces an adapter list to the text of one IPv4 address in two passes: the first finds the
 * lowest metric among the active Ethernet adapters, the second looks for an IPv4 entry on the
 * winner alone. A failed query ends before the first pass with one error line and an empty string.
 */
#include "net/adapter_selection.h"

namespace vr::net {

// The highest byte comes first: 0x0A000102 gives 10.0.1.2.
std::string ipv4Text(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 0xFF) + "." +
         std::to_string((a >> 8) & 0xFF) + "." + std::to_string(a & 0xFF);
}

std::string selectPreferredAdapter(const platform::AdapterList& list, base::ErrorLog& log) {
  log.info("Starting GetPreferredEthernetAdapter routine.");
  switch (list.step) {
    case platform::AdapterQueryStep::sizeQueryFailed:
      log.error("GetAdaptersAddresses failed during buffer size determination. Error: " +
                std::to_string(list.code));
      return {};
    case platform::AdapterQueryStep::allocationFailed:
      log.error("Memory allocation failed for adapterAddresses.");
      return {};
    case platform::AdapterQueryStep::queryFailed:
      log.error("GetAdaptersAddresses failed. Error: " + std::to_string(list.code));
      return {};
    case platform::AdapterQueryStep::listed: break;
  }

  // Points into `list`, which must stay alive and unchanged until the function returns.
  const platform::AdapterRecord* best = nullptr;
  std::uint32_t bestMetric = kNoMetric;
  for (const auto& a : list.adapters) {
    log.info("Examining adapter: " + utf16ToUtf8(a.friendlyName));
    if (a.operStatus == platform::kOperStatusUp && a.ifType == platform::kIfTypeEthernet) {
      log.info("Adapter is active and of type Ethernet.");
      // The strict comparison, starting from kNoMetric, keeps the first of equal metrics and shuts
      // out kNoMetric itself. Metrics 25 then 5 log a selection twice, and the later one stands.
      if (a.ipv4Metric < bestMetric) {
        log.info("Adapter has lower metric (" + std::to_string(a.ipv4Metric) +
                 "). Selecting this adapter.");
        best = &a;
        bestMetric = a.ipv4Metric;
      }
    } else {
      log.info("Adapter is either inactive or not of type Ethernet. Skipping.");
    }
  }
  if (!best) {
    log.error("No suitable adapter found.");
    return {};
  }
  log.info("Best adapter selected: " + utf16ToUtf8(best->friendlyName) +
           " with metric: " + std::to_string(bestMetric));
  std::string ip;
  // A winner without an IPv4 entry is not replaced by the next best adapter; the result stays
  // empty.
  for (const auto& u : best->unicast) {
    if (!u.ipv4) continue;
    ip = ipv4Text(u.address);
    log.info("Selected adapter IP: " + ip);
    break;
  }
  return ip;
}

std::string GetPreferredEthernetAdapter(base::ErrorLog& log) {
  return selectPreferredAdapter(platform::listAdapters(), log);
}

}  // namespace vr::net
