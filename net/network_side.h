#pragma once
// The start and end of a network thread (the UDP listen thread and the
// multicast sender), which share the state's listenThreadRunning and
// listenThreadFinished flags: whichever ends first stops the other, and a
// stopMMFtoSerial_Thread waits until every network thread has ended.
#include <cstdint>
#include <functional>

#include "link/link_state.h"

namespace vr::net {

// The end of a network thread's set-up: raises listenThreadRunning (and drops
// it again at once when a stop came after the host's start call, which saw
// `stopsAtStart`), clears listenThreadFinished, sets interfaceActive and
// networkStarted. Called on the new thread.
void beginNetworkSide(link::LinkState& link, std::uint32_t stopsAtStart);

// A network thread has ended, or its set-up failed: listenThreadRunning
// cleared, listenThreadFinished set.
void endNetworkSide(link::LinkState& link);

// Runs `body(stopsAtStart)` on a new detached thread that keeps the library
// loaded while it runs and is counted in networkThreadsAlive from before it
// exists until after `body` returns, `stopsAtStart` being networkStopCount as this call
// sees it. Clears listenThreadFinished first: a finished flag left by an
// earlier network thread must not end the wait of a stopMMFtoSerial_Thread
// that comes before the new thread's own set-up. Host thread (the start
// exports). Throws std::system_error (resource_unavailable_try_again) when
// the system cannot create a thread.
void startNetworkThread(link::LinkState& link,
                        std::function<void(std::uint32_t stopsAtStart)> body);

}  // namespace vr::net
