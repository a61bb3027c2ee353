/*
 * Takes a snapshot of the system's network adapters with two calls to the same function, one for
 * the size and one for the data, and copies the results into plain records. A failure ends the
 * work early, with the step that failed stored in the list.
 */
#include "platform/adapters.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdlib>

namespace vr::platform {

AdapterList listAdapters() {
  AdapterList list;
  // The size query: no buffer and a size of 0 must come back as a buffer
  // overflow with the size it needs.
  ULONG size = 0;
  ULONG r = GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, nullptr, &size);
  if (r != ERROR_BUFFER_OVERFLOW) {
    list.step = AdapterQueryStep::sizeQueryFailed;
    list.code = r;
    return list;
  }
  auto* buf = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
  if (!buf) {
    list.step = AdapterQueryStep::allocationFailed;
    return list;
  }
  // An adapter list that outgrew the buffer since the size query fails here too, and is reported
  // as queryFailed with its code.
  r = GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, buf, &size);
  if (r != NO_ERROR) {
    list.step = AdapterQueryStep::queryFailed;
    list.code = r;
    std::free(buf);
    return list;
  }
  for (IP_ADAPTER_ADDRESSES* a = buf; a; a = a->Next) {
    AdapterRecord rec;
    if (a->FriendlyName)
      for (const wchar_t* c = a->FriendlyName; *c; ++c)
        rec.friendlyName.push_back(static_cast<char16_t>(*c));
    rec.operStatus = static_cast<std::uint32_t>(a->OperStatus);
    rec.ifType = static_cast<std::uint32_t>(a->IfType);
    rec.ipv4Metric = a->Ipv4Metric;
    for (IP_ADAPTER_UNICAST_ADDRESS* u = a->FirstUnicastAddress; u; u = u->Next) {
      UnicastAddress addr;
      const sockaddr* sa = u->Address.lpSockaddr;
      // The family is checked before the cast to sockaddr_in; other entries are still recorded,
      // with ipv4 false.
      addr.ipv4 = sa && sa->sa_family == AF_INET;
      if (addr.ipv4)
        addr.address = ntohl(reinterpret_cast<const sockaddr_in*>(sa)->sin_addr.s_addr);
      rec.unicast.push_back(addr);
    }
    list.adapters.push_back(std::move(rec));
  }
  // The records hold copies, so nothing in the list points into buf.
  std::free(buf);
  return list;
}

}  // namespace vr::platform
