#pragma once
// One IPv4 UDP socket listening on a game's fixed local port. Eight game
// readers own one each and the network listen thread owns one more; each is
// used by a single thread (the game-source thread for the games).
//
//   probe(port)  bind briefly, wait up to 20 ms for any datagram, give the
//                port back; detection only, while the port is not open.
//   open(port)   bind non-blocking for reading (connectGame).
//   receive()    one waiting datagram into `buffer`, or 0: called by the
//                reader on every 2 ms tick; never blocks, never allocates.
//   close()      give the port back (resetGame).
//
// The socket library is started by every probe and open and released by
// close, the failure paths of open, and the end of probe.
//
// Sender filter: open() binds every interface, so anybody who can reach the
// port could move the rig. receive() therefore accepts a datagram only from
// loopback or from an address inside the subnet of one of this machine's
// IPv4 interfaces (a game on another PC of the same network still works);
// others are consumed and dropped. The interface list is taken in open()
// (it allocates), so a changed network is picked up at the next connection.
// probe() applies the same rule, with the interface list taken when a
// datagram from outside loopback arrives: a game that sends from a routed
// subnet is never "found", since its datagrams would never be read (it was
// found, connected, dropped as stale and found again, for ever). The first
// refused sender is logged once per receiver, with the reason, so the user
// learns what to change; later refusals only count.
//
// A receiver may also be tied to one sender (`onlyFrom`, Gran Turismo 7's
// console at the address the host set): datagrams from any other address
// are refused the same way, by probe() and receive().
#include <cstddef>
#include <cstdint>

#include "base/console.h"
#include "base/error_log.h"
#include "platform/socket.h"

namespace vr::sources {

inline constexpr int kReceiveBufferSize = 8192;
inline constexpr int kProbeReceiveSize = 5045;
inline constexpr int kMaxAcceptedNets = 32;

struct AcceptedNet {
  std::uint32_t address = 0;  // host byte order
  std::uint32_t netmask = 0;
};

// True for a loopback sender (127.0.0.0/8) or one on the link of a listed
// interface. An interface with an empty netmask accepts only its own
// address, never the whole Internet. Pure; the filter's rule in one place.
bool senderAccepted(std::uint32_t sender, const AcceptedNet* nets, std::size_t count);

class UdpReceiver {
 public:
  UdpReceiver();
  UdpReceiver(const UdpReceiver&) = delete;
  UdpReceiver& operator=(const UdpReceiver&) = delete;

  // A datagram probe() sends once its socket is bound, before it waits: a
  // peer that streams only after it was asked (GT7's heartbeat) answers to
  // the bound port.
  struct Greeting {
    std::uint32_t address = 0;  // host byte order
    std::uint16_t port = 0;
    std::uint8_t byte = 0;
  };

  bool open(int port);
  int probe(int port, const Greeting* greeting = nullptr);
  // One byte to a peer from the open socket; false when none is open or the
  // send failed. The reader's thread, at most a few times a second.
  bool sendByte(std::uint32_t address, std::uint16_t port, std::uint8_t byte);
  int close();

  // One datagram from an accepted sender, up to kReceiveBufferSize bytes,
  // into buffer. Returns its length, or 0 when none is waiting. Datagrams
  // from other senders are dropped (a bounded number per call).
  int receive();

  // Number of datagrams dropped by the sender filter since construction
  // (by receive() and by probe()).
  std::uint64_t rejectedCount() const { return rejected_; }

  std::int32_t dataSeen = 0;
  std::uint8_t buffer[kReceiveBufferSize] = {};
  std::int32_t addressLength = 16;
  std::int32_t lastResult = 0;
  platform::SocketHandle socket = platform::kInvalidSocket;
  std::uint32_t senderAddress = 0;  // last sender, host byte order
  std::uint16_t senderPort = 0;
  // The one sender taken (host byte order), or 0 for any sender the rule
  // accepts. Set by the owner's thread before probe() and open().
  std::uint32_t onlyFrom = 0;
  // The probe's socket failures (a port another program holds fails its
  // bind on every pass): each said once per detection episode, which the
  // owning reader starts with probeNotes.reset().
  base::SaidOnce probeNotes;

 private:
  bool accepted() const;
  void takeInterfaces();
  // Counts a refused datagram from senderAddress and logs the first.
  void refuse(int port);

  base::ErrorLog log_;
  bool refusalLogged_ = false;
  int port_ = 0;  // the port open() bound, for the refusal line
  AcceptedNet nets_[kMaxAcceptedNets] = {};
  std::size_t netCount_ = 0;
  std::uint64_t rejected_ = 0;
};

}  // namespace vr::sources
