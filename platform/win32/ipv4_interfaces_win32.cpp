#include "platform/ipv4_interfaces.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

namespace vr::platform {

std::vector<Ipv4Interface> ipv4Interfaces() {
  std::vector<Ipv4Interface> out;
  // The adapter list can grow between the size query and the call; retry a
  // few times with the size the last call asked for.
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buf;
  ULONG r = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 4 && r == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buf.resize(size);
    r = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()), &size);
  }
  if (r != NO_ERROR) return out;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buf.data()); a; a = a->Next) {
    if (a->OperStatus != IfOperStatusUp) continue;
    for (auto* u = a->FirstUnicastAddress; u; u = u->Next) {
      const sockaddr* sa = u->Address.lpSockaddr;
      if (!sa || sa->sa_family != AF_INET) continue;
      Ipv4Interface e;
      e.address = ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
      const unsigned prefix = u->OnLinkPrefixLength;
      e.netmask = prefix == 0 ? 0u : (prefix >= 32 ? 0xFFFFFFFFu : ~((1u << (32 - prefix)) - 1u));
      out.push_back(e);
    }
  }
  return out;
}

}  // namespace vr::platform
