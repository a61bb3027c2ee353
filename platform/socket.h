#pragma once
// IPv4 UDP and TCP sockets for the game readers, the NoLimits 2 connection
// and the tests. Win32: Winsock 2.2; POSIX: BSD sockets. Every call returns
// its failure plainly and leaves the error code to lastSocketError()
// (WSAGetLastError() or errno), so callers print the real number.
//
// The socket library is started and released per operation by the callers,
// as Winsock counts WSAStartup/WSACleanup pairs; on POSIX both are no-ops
// that succeed, so the callers' sequence is the same on both systems.
#include <cstdint>

namespace vr::platform {

using SocketHandle = std::intptr_t;
inline constexpr SocketHandle kInvalidSocket = -1;  // INVALID_SOCKET is ~0 as well

// WSAStartup(MAKEWORD(2, 2)): 0 on success, else the error it returned.
int socketLibraryStart();
// WSACleanup(): 0 on success.
int socketLibraryRelease();
int lastSocketError();

SocketHandle udpSocket();  // AF_INET, SOCK_DGRAM, IPPROTO_UDP
SocketHandle tcpSocket();  // AF_INET, SOCK_STREAM, IPPROTO_TCP
// ioctlsocket(FIONBIO, 1) / fcntl(O_NONBLOCK). True on success.
bool setNonBlocking(SocketHandle s);
// Binds to INADDR_ANY and the port (host order). True on success.
bool bindAnyInterface(SocketHandle s, std::uint16_t port);
// Binds to 127.0.0.1 and port 0 (an ephemeral port); for test senders.
bool bindLoopbackEphemeral(SocketHandle s);
// Binds to one local IPv4 address (host order) and port; for test senders.
bool bindAddress(SocketHandle s, std::uint32_t address, std::uint16_t port);
// Dotted IPv4 text to a host-order address. False for anything else.
bool parseIpv4(const char* text, std::uint32_t& address);
// closesocket / close: 0 on success, else -1.
int closeSocket(SocketHandle s);

// select() for readability: 1 readable, 0 time-out, -1 error.
int waitReadable(SocketHandle s, long seconds, long microseconds);

// One non-blocking datagram into buf. Returns the byte count (> 0), or 0 or
// less when none is waiting or the receive failed. The sender's IPv4 address
// and port are stored in host byte order. A datagram larger than len is
// truncated to len and still counts (WSAEMSGSIZE is mapped to len).
int receiveDatagram(SocketHandle s, void* buf, int len, std::uint32_t* fromAddress,
                    std::uint16_t* fromPort);
// sendto an IPv4 address given in host byte order. Bytes sent or -1.
int sendDatagram(SocketHandle s, std::uint32_t toAddress, std::uint16_t port, const void* buf,
                 int len);

// Multicast send options (IPPROTO_IP): the interface, TTL and loop-back of
// the datagrams a socket sends to a group. Address in host byte order. True
// on success.
bool setMulticastInterface(SocketHandle s, std::uint32_t interfaceAddress);
bool setMulticastTtl(SocketHandle s, int ttl);
bool setMulticastLoopback(SocketHandle s, bool on);

// Blocking TCP connect to a dotted IPv4 text. True on success.
bool connectTo(SocketHandle s, const char* ipv4, std::uint16_t port);
// send / recv on a stream socket; never raises SIGPIPE. Bytes or -1.
int sendBytes(SocketHandle s, const void* buf, int len);
int receiveBytes(SocketHandle s, void* buf, int len);

// Test-side helpers for a local TCP server.
bool listenLoopback(SocketHandle s, std::uint16_t port);  // SO_REUSEADDR, 127.0.0.1
SocketHandle acceptConnection(SocketHandle listener);     // blocking accept

inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;  // 127.0.0.1

}  // namespace vr::platform
