/*
 * Wraps Winsock for IPv4 datagrams, multicast options and TCP connections. Addresses and ports
 * given as numbers are in host byte order on the caller's side and are converted here.
 * socketLibraryStart must succeed before sockets are used, and each successful start needs its own
 * release. After that, failed socket calls return false, -1 or kInvalidSocket, and lastSocketError
 * gives the reason.
 */
#include "platform/socket.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>

namespace vr::platform {

namespace {

sockaddr_in makeAddress(std::uint32_t hostOrderAddress, std::uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  // Port 5300 is 0x14B4 and goes out as the bytes 14 B4; address 0x7F000001 goes out as 7F 00 00
  // 01, which is 127.0.0.1.
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostOrderAddress);
  return a;
}

SOCKET sock(SocketHandle s) { return static_cast<SOCKET>(s); }
SocketHandle handle(SOCKET s) {
  return s == INVALID_SOCKET ? kInvalidSocket : static_cast<SocketHandle>(s);
}

}  // namespace

// Winsock counts start/release pairs, so every receiver may start it for
// itself and several can run side by side.
int socketLibraryStart() {
  WSADATA info;
  // The result is 0 or the error code itself; after a failed start WSAGetLastError can't be relied
  // on.
  return WSAStartup(MAKEWORD(2, 2), &info);
}

int socketLibraryRelease() { return WSACleanup(); }
int lastSocketError() { return WSAGetLastError(); }

SocketHandle udpSocket() { return handle(::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }
SocketHandle tcpSocket() { return handle(::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }

bool setNonBlocking(SocketHandle s) {
  u_long one = 1;
  // From here on a receive with nothing waiting returns -1 with WSAEWOULDBLOCK instead of
  // blocking.
  return ioctlsocket(sock(s), FIONBIO, &one) == 0;
}

bool bindAnyInterface(SocketHandle s, std::uint16_t port) {
  sockaddr_in a = makeAddress(INADDR_ANY, port);
  return ::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool bindLoopbackEphemeral(SocketHandle s) {
  // Port 0 lets the system pick a free port.
  sockaddr_in a = makeAddress(kLoopbackAddress, 0);
  return ::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool bindAddress(SocketHandle s, std::uint32_t address, std::uint16_t port) {
  sockaddr_in a = makeAddress(address, port);
  return ::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool parseIpv4(const char* text, std::uint32_t& address) {
  in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
  address = ntohl(a.s_addr);
  return true;
}

int closeSocket(SocketHandle s) { return closesocket(sock(s)) == 0 ? 0 : -1; }

int waitReadable(SocketHandle s, long seconds, long microseconds) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(sock(s), &set);
  timeval tv{seconds, microseconds};
  // Winsock ignores the first argument. A zero timeout polls without waiting, and a TCP socket
  // also counts as readable once the peer has closed.
  int r = ::select(0, &set, nullptr, nullptr, &tv);
  return r == SOCKET_ERROR ? -1 : (r > 0 ? 1 : 0);
}

int receiveDatagram(SocketHandle s, void* buf, int len, std::uint32_t* fromAddress,
                    std::uint16_t* fromPort) {
  sockaddr_in from;
  int fromLen = sizeof from;
  std::memset(&from, 0, sizeof from);
  int n = ::recvfrom(sock(s), static_cast<char*>(buf), len, 0, reinterpret_cast<sockaddr*>(&from),
                     &fromLen);
  // Winsock fails a datagram larger than the buffer with WSAEMSGSIZE after
  // filling the buffer; POSIX truncates and succeeds. Treat both alike.
  if (n == SOCKET_ERROR && WSAGetLastError() == WSAEMSGSIZE) n = len;
  // An oversized datagram has become a success by now: 1,500 bytes into a 1,024-byte buffer return
  // 1,024. A result of 0 is an empty datagram, not an error.
  if (n == SOCKET_ERROR) return -1;
  if (fromAddress) *fromAddress = ntohl(from.sin_addr.s_addr);
  if (fromPort) *fromPort = ntohs(from.sin_port);
  return n;
}

int sendDatagram(SocketHandle s, std::uint32_t toAddress, std::uint16_t port, const void* buf,
                 int len) {
  sockaddr_in a = makeAddress(toAddress, port);
  int n = ::sendto(sock(s), static_cast<const char*>(buf), len, 0, reinterpret_cast<sockaddr*>(&a),
                   sizeof a);
  return n == SOCKET_ERROR ? -1 : n;
}

bool connectTo(SocketHandle s, const char* ipv4, std::uint16_t port) {
  sockaddr_in a = makeAddress(0, port);
  if (inet_pton(AF_INET, ipv4, &a.sin_addr) != 1) {
    // inet_pton sets no error for malformed text, so one is set here for lastSocketError.
    WSASetLastError(WSAEINVAL);
    return false;
  }
  // On a non-blocking socket this returns false with WSAEWOULDBLOCK while the connection is still
  // being made.
  return ::connect(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

// Winsock takes the interface as an IPv4 address in network order in a DWORD
// and the TTL and loop-back as DWORDs.
bool setMulticastInterface(SocketHandle s, std::uint32_t interfaceAddress) {
  DWORD a = htonl(interfaceAddress);
  return ::setsockopt(sock(s), IPPROTO_IP, IP_MULTICAST_IF, reinterpret_cast<const char*>(&a),
                      sizeof a) == 0;
}

bool setMulticastTtl(SocketHandle s, int ttl) {
  DWORD v = static_cast<DWORD>(ttl);
  return ::setsockopt(sock(s), IPPROTO_IP, IP_MULTICAST_TTL, reinterpret_cast<const char*>(&v),
                      sizeof v) == 0;
}

bool setMulticastLoopback(SocketHandle s, bool on) {
  DWORD v = on ? 1 : 0;
  return ::setsockopt(sock(s), IPPROTO_IP, IP_MULTICAST_LOOP, reinterpret_cast<const char*>(&v),
                      sizeof v) == 0;
}

int sendBytes(SocketHandle s, const void* buf, int len) {
  // A non-blocking socket may take fewer than len bytes; the caller has to send the rest.
  int n = ::send(sock(s), static_cast<const char*>(buf), len, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

int receiveBytes(SocketHandle s, void* buf, int len) {
  // On a TCP socket 0 means the peer has closed its side in order.
  int n = ::recv(sock(s), static_cast<char*>(buf), len, 0);
  return n == SOCKET_ERROR ? -1 : n;
}

bool listenLoopback(SocketHandle s, std::uint16_t port) {
  sockaddr_in a = makeAddress(kLoopbackAddress, port);
  return ::bind(sock(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
         ::listen(sock(s), 4) == 0;
}

SocketHandle acceptConnection(SocketHandle listener) {
  // Blocks until a client connects, unless the listener is non-blocking.
  return handle(::accept(sock(listener), nullptr, nullptr));
}

}  // namespace vr::platform
