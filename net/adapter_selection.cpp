#include "net/adapter_selection.h"

namespace vr::net {

namespace {

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

std::string utf16ToUtf8(std::u16string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      appendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(out, 0xFFFD);
    } else {
      appendUtf8(out, u);
    }
  }
  return out;
}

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
    case platform::AdapterQueryStep::listed:
      break;
  }

  const platform::AdapterRecord* best = nullptr;
  std::uint32_t bestMetric = kNoMetric;
  for (const auto& a : list.adapters) {
    log.info("Examining adapter: " + utf16ToUtf8(a.friendlyName));
    if (a.operStatus == platform::kOperStatusUp && a.ifType == platform::kIfTypeEthernet) {
      log.info("Adapter is active and of type Ethernet.");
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
