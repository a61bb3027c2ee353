#pragma once
// The UDP listen thread: the receiving half of the network path to a motion
// controller. It listens on the state's listenPort, cuts each datagram into
// link frames onto networkRxQueue, and keeps networkPeerActive up while the
// controller speaks; after 8 s without an accepted frame it drops the peer
// and empties both send queues. Started (detached) by startUPDListenThread
// from a host thread; stopped by stopMMFtoSerial_Thread clearing
// listenThreadRunning, which it shares with the multicast sender.
//
// The port is bound on every interface, but the receiver only takes
// datagrams from loopback or from the subnet of one of this machine's own
// interfaces (see UdpReceiver), so a host on the far side of a router
// cannot make itself the current peer and take the rig over.
#include <chrono>
#include <cstdint>
#include <vector>

#include "base/error_log.h"
#include "link/link_state.h"
#include "sources/udp_receiver.h"

namespace vr::net {

// Silence after which the network peer is dropped.
inline constexpr std::chrono::nanoseconds kPeerSilence = std::chrono::seconds(8);

// setUDPport: stores the port (listenPort) and logs it through a temporary
// ErrorLog.
void setUDPport(link::LinkState& link, std::uint16_t port);

// One waiting datagram (up to 8192 bytes) into `out`, after a wait of at most
// 1 us. False, with `out` empty, when nothing waits, the wait or the receive
// failed, or the datagram was empty. `out` keeps its storage, so a warmed-up
// listen pass does not allocate.
bool receiveDatagram(sources::UdpReceiver& receiver, std::vector<std::uint8_t>& out);

// The thread body: set-up, 2 ms passes while listenThreadRunning is set, then
// shut-down (listenThreadRunning cleared, listenThreadFinished set). Runs on
// the calling thread. `stopsAtStart` is networkStopCount as the host's start
// call saw it: a stop after that call ends the loop even when it came before
// the set-up raised the run flag. `peerSilence` is shortened only by tests.
void listenLoop(link::LinkState& link, base::ErrorLog& log, std::uint32_t stopsAtStart,
                std::chrono::nanoseconds peerSilence = kPeerSilence);

// startUPDListenThread: a new detached thread running listenLoop on `link`
// with a log of its own. Each call starts one more; `link` must outlive the
// thread (the process-wide state does). Throws std::system_error
// (resource_unavailable_try_again) when the system cannot create a thread.
void startListenThread(link::LinkState& link);

}  // namespace vr::net
