#include "platform/adapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netpacket/packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <vector>
#include <sstream>

namespace vr::platform {

namespace {

// Wireless links report Ethernet framing (ARPHRD_ETHER); sysfs tells them
// apart. /sys follows the network namespace it was mounted in, which is the
// caller's under `ip netns exec`.
bool isWireless(const std::string& name) {
  const std::string base = "/sys/class/net/" + name;
  return ::access((base + "/wireless").c_str(), F_OK) == 0 ||
         ::access((base + "/phy80211").c_str(), F_OK) == 0;
}

std::uint32_t typeOf(unsigned short hatype, const std::string& name) {
  switch (hatype) {
    case ARPHRD_ETHER: return isWireless(name) ? kIfTypeWireless : kIfTypeEthernet;
    case ARPHRD_LOOPBACK: return kIfTypeLoopback;
    case ARPHRD_IEEE80211:
    case ARPHRD_IEEE80211_PRISM:
    case ARPHRD_IEEE80211_RADIOTAP: return kIfTypeWireless;
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case ARPHRD_NONE:  // tun devices and WireGuard
      return kIfTypeTunnel;
    default: return kIfTypeOther;
  }
}

struct Route {
  std::string iface;
  std::uint32_t destination;  // host byte order
  std::uint32_t mask;
  std::uint32_t metric;
};

// The usable IPv4 routes of the main table. /proc/net is the calling
// process's network namespace. Addresses are printed as the kernel stores
// them (network order read as a native integer).
std::vector<Route> routes() {
  std::vector<Route> out;
  std::ifstream in("/proc/net/route");
  std::string line;
  std::getline(in, line);  // column titles
  while (std::getline(in, line)) {
    std::istringstream f(line);
    Route r;
    unsigned long dest = 0, gateway = 0, flags = 0, refcnt = 0, use = 0, metric = 0, mask = 0;
    if (!(f >> r.iface >> std::hex >> dest >> gateway >> flags >> std::dec >> refcnt >> use >>
          metric >> std::hex >> mask))
      continue;
    if (!(flags & 0x1)) continue;  // RTF_UP
    r.destination = ntohl(static_cast<std::uint32_t>(dest));
    r.mask = ntohl(static_cast<std::uint32_t>(mask));
    r.metric = static_cast<std::uint32_t>(metric);
    out.push_back(r);
  }
  return out;
}

// Linux has no interface metric; the nearest is the metric of the routes that
// reach the link's own subnet (or the default route through it), which is
// what network managers set per connection (e.g. 100 wired, 600 wireless).
// Routes added for other destinations (a multicast route, say) say nothing
// about the link and are left out. No such route: never the best.
std::uint32_t linkMetric(const AdapterRecord& r, const std::string& name,
                         const std::vector<Route>& all) {
  std::uint32_t best = 0xFFFFFFFFu;
  for (const Route& route : all) {
    if (route.iface != name) continue;
    for (const UnicastAddress& u : r.unicast)
      if (u.ipv4 && (u.address & route.mask) == route.destination && route.metric < best)
        best = route.metric;
  }
  return best;
}

}  // namespace

AdapterList listAdapters() {
  AdapterList list;
  ifaddrs* all = nullptr;
  if (::getifaddrs(&all) != 0) {
    list.step = AdapterQueryStep::queryFailed;
    list.code = static_cast<std::uint32_t>(errno);
    return list;
  }
  const auto table = routes();
  std::vector<std::string> names;
  std::map<std::string, std::size_t> index;  // name -> position in list.adapters
  // getifaddrs lists the links (AF_PACKET) first, in interface-index order,
  // then the addresses; records follow the order of first appearance.
  for (ifaddrs* i = all; i; i = i->ifa_next) {
    if (!i->ifa_name) continue;
    const std::string name = i->ifa_name;
    auto [it, added] = index.emplace(name, list.adapters.size());
    if (added) {
      AdapterRecord r;
      r.friendlyName.assign(name.begin(), name.end());  // interface names are ASCII
      list.adapters.push_back(std::move(r));
      names.push_back(name);
    }
    AdapterRecord& r = list.adapters[it->second];
    const bool up = (i->ifa_flags & IFF_UP) && (i->ifa_flags & IFF_RUNNING);
    r.operStatus = up ? kOperStatusUp : kOperStatusDown;
    if (!i->ifa_addr) continue;
    if (i->ifa_addr->sa_family == AF_PACKET) {
      r.ifType = typeOf(reinterpret_cast<const sockaddr_ll*>(i->ifa_addr)->sll_hatype, name);
    } else if (i->ifa_addr->sa_family == AF_INET) {
      UnicastAddress u;
      u.ipv4 = true;
      u.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
      r.unicast.push_back(u);
    }
  }
  ::freeifaddrs(all);
  for (std::size_t k = 0; k < list.adapters.size(); ++k)
    list.adapters[k].ipv4Metric = linkMetric(list.adapters[k], names[k], table);
  return list;
}

}  // namespace vr::platform
