#pragma once
// The multicast sender: the sending half of the network path to a motion
// controller. A detached worker that sends every message of networkTxQueue,
// and repeats the front of autoTxQueue, as UDP datagrams to the group
// 232.11.12.14:51324 from the wired Ethernet adapter GetPreferredEthernetAdapter
// picks, one pass every 2 ms. Started by startUPDMulticastSenderThread from a
// host thread; stopped with the listen thread by stopMMFtoSerial_Thread
// (they share listenThreadRunning: whichever ends first stops the other).
#include <atomic>
#include <cstdint>
#include <string_view>

#include "base/error_log.h"
#include "base/stopwatch.h"
#include "link/chunking.h"
#include "link/message_queues.h"
#include "platform/socket.h"

namespace vr::net {

inline constexpr const char* multicastGroup = "232.11.12.14";
inline constexpr std::uint32_t kMulticastGroupAddress = 0xE80B0C0Eu;  // 232.11.12.14
inline constexpr std::uint16_t multicastPort = 51324;

// Sends of the lone auto message since its last removal; the sender's own
// (the interface loop counts its writes separately).
inline std::atomic<std::int32_t> senderAutoRepeatCount{0};

// Paces the sender's passes (2000 us precise wait).
extern base::Stopwatch senderStopwatch;

// One per started thread, owned by it.
struct MulticastSender {
  MulticastSender() = default;
  // A log under another Documents folder (tests).
  explicit MulticastSender(const std::string& documentsFolder) : log(documentsFolder) {}

  platform::SocketHandle socket = platform::kInvalidSocket;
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
// the repeat rule. `scratch` is the caller's reusable buffer. Called by the
// sender thread every 2 ms; queue locks are never held while sending.
void sendQueuedMessages(link::FrameSender& frameSender, link::Message& scratch);

// The thread body: set-up (adapter, socket bound to it), passes while
// listenThreadRunning is set at the end of a pass, shut-down. `stopsAtStart`
// as for listenLoop: a stop after the host's start call is never lost.
void multicastSenderLoop(MulticastSender& sender, std::uint32_t stopsAtStart);

// startUPDMulticastSenderThread: a new detached thread running
// multicastSenderLoop on a sender of its own. Each call starts one more.
// Throws std::system_error (resource_unavailable_try_again) when the system
// cannot create a thread.
void startMulticastSenderThread();

}  // namespace vr::net
