/*
 * Walks the getifaddrs list once and turns each IPv4 address of an up interface into a host-order
 * address and netmask pair.
 */
#include "platform/ipv4_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace vr::platform {

std::vector<Ipv4Interface> ipv4Interfaces() {
  std::vector<Ipv4Interface> out;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return out;
  for (ifaddrs* i = list; i; i = i->ifa_next) {
    // Entries without an address have a null ifa_addr, so test it before reading the family.
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    if (!(i->ifa_flags & IFF_UP)) continue;
    Ipv4Interface e;
    e.address = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
    // Without a netmask the field stays 0.
    if (i->ifa_netmask)
      e.netmask = ntohl(reinterpret_cast<const sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr);
    out.push_back(e);
  }
  ::freeifaddrs(list);
  return out;
}

}  // namespace vr::platform
