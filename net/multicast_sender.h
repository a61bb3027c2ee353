#pragma once
// The multicast sender: the sending half of the network path to a motion
// controller. A detached worker that sends every message of the state's
// networkTxQueue, and repeats the front of its autoTxQueue, as UDP datagrams
// to the group 232.11.12.14:51324 from the wired Ethernet adapter
// GetPreferredEthernetAdapter picks, one pass every 2 ms. Started by
// startUPDMulticastSenderThread from a host thread; stopped with the listen
// thread by stopMMFtoSerial_Thread (they share listenThreadRunning: whichever
// ends first stops the other).
#include <cstdint>
#include <string>
#include <string_view>

#include "base/error_log.h"
#include "link/chunking.h"
#include "link/link_state.h"
#include "link/message_queues.h"

namespace vr::net {

inline constexpr const char* multicastGroup = "232.11.12.14";
inline constexpr std::uint32_t kMulticastGroupAddress = 0xE80B0C0Eu;  // 232.11.12.14
inline constexpr std::uint16_t multicastPort = 51324;

// Where one started thread sends and logs; owned by that thread. The socket
// and the socket library are the loop's own (multicastSenderLoop).
struct MulticastSender {
  MulticastSender() = default;
  // A log under another Documents folder (tests).
  explicit MulticastSender(const std::string& documentsFolder) : log(documentsFolder) {}

  std::uint32_t destinationAddress = kMulticastGroupAddress;  // host byte order
  std::uint16_t destinationPort = multicastPort;
  base::ErrorLog log;
};

// Dotted-quad check: exactly four dot-separated parts, each one or more
// decimal digits with a value of at most 255 (leading zeros allowed).
bool validateMulticastAddress(std::string_view text);

// setMulticastAddr: validates the text and logs the outcome through a
// temporary ErrorLog; the group and port in use stay the fixed ones. A null
// text counts as invalid.
void setMulticastAddr(const char* text);

// The queue work of one active pass, without the pacing wait: every message
// of networkTxQueue longer than 2 bytes goes out through `frameSender` as
// queued (chunked when long and headed FA FA); then the front auto message,
// sealed while peerCrcCapable is 1, goes out whole and is kept or removed by
// the repeat rule (advanceAutoMessage, with senderAutoRepeatCount). `scratch`
// is the caller's reusable buffer. Called by the sender thread every 2 ms;
// queue locks are never held while sending.
void sendQueuedMessages(link::LinkState& link, link::FrameSender& frameSender,
                        link::Message& scratch);

// The thread body: set-up (socket library, adapter, socket bound to it),
// passes while listenThreadRunning is set, shut-down.
// `stopsAtStart` as for listenLoop: a stop after the host's start call is
// never lost.
void multicastSenderLoop(link::LinkState& link, MulticastSender& sender,
                         std::uint32_t stopsAtStart);

// startUPDMulticastSenderThread: a new detached thread running
// multicastSenderLoop on `link` with a sender of its own. Each call starts
// one more; `link` must outlive the thread (the process-wide state does).
// Throws std::system_error (resource_unavailable_try_again) when the system
// cannot create a thread.
void startMulticastSenderThread(link::LinkState& link);

}  // namespace vr::net
