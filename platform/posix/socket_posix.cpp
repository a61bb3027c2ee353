/*
 * Wraps IPv4 UDP and TCP sockets in free functions that keep no state of their own. Callers pass
 * addresses and ports in host byte order; makeAddress converts them on the way out, and
 * receiveDatagram and parseIpv4 convert back. Failures come back as false, -1 or kInvalidSocket
 * with the reason left in errno, so lastSocketError must be read before another system call
 * replaces it.
 */
#include "platform/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vr::platform {

namespace {

// Loopback 0x7F000001 is stored as the bytes 127, 0, 0, 1 whatever the machine's byte order.
sockaddr_in makeAddress(std::uint32_t hostOrderAddress, std::uint16_t port) {
  sockaddr_in a;
  std::memset(&a, 0, sizeof a);
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(hostOrderAddress);
  return a;
}

int fd(SocketHandle s) { return static_cast<int>(s); }

}  // namespace

// BSD sockets need no library start; these keep the callers' Winsock
// sequence identical on both systems.
int socketLibraryStart() { return 0; }
int socketLibraryRelease() { return 0; }
int lastSocketError() { return errno; }

SocketHandle udpSocket() {
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  return s < 0 ? kInvalidSocket : s;
}

SocketHandle tcpSocket() {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  return s < 0 ? kInvalidSocket : s;
}

// The existing flags are read first and O_NONBLOCK is added to them, because F_SETFL replaces the
// whole set.
bool setNonBlocking(SocketHandle s) {
  int flags = ::fcntl(fd(s), F_GETFL, 0);
  return flags >= 0 && ::fcntl(fd(s), F_SETFL, flags | O_NONBLOCK) == 0;
}

bool bindAnyInterface(SocketHandle s, std::uint16_t port) {
  sockaddr_in a = makeAddress(INADDR_ANY, port);
  return ::bind(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool bindLoopbackEphemeral(SocketHandle s) {
  // Port 0 makes the kernel pick a free port.
  sockaddr_in a = makeAddress(kLoopbackAddress, 0);
  return ::bind(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool bindAddress(SocketHandle s, std::uint32_t address, std::uint16_t port) {
  sockaddr_in a = makeAddress(address, port);
  return ::bind(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
}

bool parseIpv4(const char* text, std::uint32_t& address) {
  in_addr a;
  if (!text || inet_pton(AF_INET, text, &a) != 1) return false;
  address = ntohl(a.s_addr);
  return true;
}

int closeSocket(SocketHandle s) { return ::close(fd(s)) == 0 ? 0 : -1; }

int waitReadable(SocketHandle s, long seconds, long microseconds) {
  // FD_SET on a descriptor outside 0 to FD_SETSIZE - 1 would write beyond the set, so such a
  // handle fails here with EBADF.
  if (fd(s) < 0 || fd(s) >= FD_SETSIZE) {
    errno = EBADF;
    return -1;
  }
  fd_set set;
  FD_ZERO(&set);
  FD_SET(fd(s), &set);
  timeval tv{seconds, microseconds};
  int r = ::select(fd(s) + 1, &set, nullptr, nullptr, &tv);
  // 1 means readable, 0 that the time ran out, and -1 an error, which includes a signal
  // interrupting the wait.
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int receiveDatagram(SocketHandle s, void* buf, int len, std::uint32_t* fromAddress,
                    std::uint16_t* fromPort) {
  sockaddr_in from;
  socklen_t fromLen = sizeof from;
  std::memset(&from, 0, sizeof from);
  // MSG_DONTWAIT keeps this one call from blocking even on a blocking socket: with nothing queued
  // it returns -1 and errno is EAGAIN. An empty datagram returns 0, and one longer than len is cut
  // to len.
  ssize_t n = ::recvfrom(fd(s), buf, static_cast<std::size_t>(len), MSG_DONTWAIT,
                         reinterpret_cast<sockaddr*>(&from), &fromLen);
  if (n < 0) return -1;
  if (fromAddress) *fromAddress = ntohl(from.sin_addr.s_addr);
  if (fromPort) *fromPort = ntohs(from.sin_port);
  return static_cast<int>(n);
}

int sendDatagram(SocketHandle s, std::uint32_t toAddress, std::uint16_t port, const void* buf,
                 int len) {
  sockaddr_in a = makeAddress(toAddress, port);
  ssize_t n = ::sendto(fd(s), buf, static_cast<std::size_t>(len), MSG_NOSIGNAL,
                       reinterpret_cast<sockaddr*>(&a), sizeof a);
  return n < 0 ? -1 : static_cast<int>(n);
}

bool connectTo(SocketHandle s, const char* ipv4, std::uint16_t port) {
  sockaddr_in a = makeAddress(0, port);
  if (::inet_pton(AF_INET, ipv4, &a.sin_addr) != 1) {
    errno = EINVAL;
    return false;
  }
  // A signal can interrupt the call, so EINTR leads to another attempt instead of a failure.
  int r;
  do r = ::connect(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a);
  while (r < 0 && errno == EINTR);
  return r == 0;
}

bool setMulticastInterface(SocketHandle s, std::uint32_t interfaceAddress) {
  in_addr a{};
  a.s_addr = htonl(interfaceAddress);
  return ::setsockopt(fd(s), IPPROTO_IP, IP_MULTICAST_IF, &a, sizeof a) == 0;
}

bool setMulticastTtl(SocketHandle s, int ttl) {
  return ::setsockopt(fd(s), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof ttl) == 0;
}

bool setMulticastLoopback(SocketHandle s, bool on) {
  int v = on ? 1 : 0;
  return ::setsockopt(fd(s), IPPROTO_IP, IP_MULTICAST_LOOP, &v, sizeof v) == 0;
}

int sendBytes(SocketHandle s, const void* buf, int len) {
  // MSG_NOSIGNAL turns a write to a closed connection into -1 with EPIPE; otherwise SIGPIPE would
  // by default end the process. The count returned may be smaller than len.
  ssize_t n = ::send(fd(s), buf, static_cast<std::size_t>(len), MSG_NOSIGNAL);
  return n < 0 ? -1 : static_cast<int>(n);
}

int receiveBytes(SocketHandle s, void* buf, int len) {
  // On a TCP socket, 0 for a nonzero len means the peer has finished sending.
  ssize_t n = ::recv(fd(s), buf, static_cast<std::size_t>(len), 0);
  return n < 0 ? -1 : static_cast<int>(n);
}

bool listenLoopback(SocketHandle s, std::uint16_t port) {
  // SO_REUSEADDR lets a restarted listener bind while old connections on the port are still in
  // TIME_WAIT.
  int one = 1;
  ::setsockopt(fd(s), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a = makeAddress(kLoopbackAddress, port);
  return ::bind(fd(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd(s), 4) == 0;
}

SocketHandle acceptConnection(SocketHandle listener) {
  int c;
  do c = ::accept4(fd(listener), nullptr, nullptr, SOCK_CLOEXEC);
  while (c < 0 && errno == EINTR);
  return c < 0 ? kInvalidSocket : c;
}

}  // namespace vr::platform
