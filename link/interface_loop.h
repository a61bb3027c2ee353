#pragma once
// The interface loop: the serial side of the controller link. The host runs
// it by calling startInterface (startMMFtoSerial_Thread) on a thread of its
// own, which returns only after stopInterface. Each pass, 500 a second while
// a controller is identified, writes every message of controllerTxQueue
// sealed with its check value, writes the auto message raw, reads what the
// controller sent and parses it into controllerRxQueue.
//
// The other functions are called by host threads at any time and steer the
// loop through the state's atomic flags; resumeInterface also connects the
// standard port itself, on the caller's thread. Every function works on the
// LinkState it is given; the exports give the process-wide one.
#include <cstdint>

#include "link/chunking.h"
#include "link/link_state.h"

namespace vr::link {

// How long a pass waits when it has nothing to do: paused, or the network
// peer is current (100 ms); running, active, no port identified and
// autoconnect off (idle). The idle wait is short so that a connection made
// by resumeInterface on a host thread is served within a few ms, and long
// enough that the loop, at time-critical priority, does not spin.
inline constexpr int kPausedPassWaitMs = 100;
inline constexpr int kIdlePassWaitMs = 10;

// The work of one pass with a controller identified, without the pacing
// wait: writes controllerTxQueue sealed, the auto message raw, reads what
// waits and parses it (setting controllerAnswering on an accepted frame and
// noting the peer's version). False when the read failed (the port is then
// closed). Called by the loop every 2 ms, and by the pass benchmark.
bool runIdentifiedPass(LinkState& link, ChunkAssembler& assembler);

// startMMFtoSerial_Thread: start-up (timer resolution, priorities, the
// "Vellorapid_tx"/"Vellorapid_rx" blocks), the loop on the calling thread
// until stopInterface, tear-down. Always 1. A start that begins within
// kOvertakenStartWindow after a stop that found no loop returns at once
// without running: that stop overtook it (the host stopped right after
// creating the thread that calls this).
std::int32_t startInterface(LinkState& link);
// stopMMFtoSerial_Thread: ends the loop and the network threads and waits
// (checking every 1 ms) until the loop has finished and every network
// thread has ended, so nothing is sent after it returns. Returns at once
// when no link thread runs.
void stopInterface(LinkState& link);

// Clears interfaceActive and standardPortWanted and closes the port.
std::int32_t pauseInterface(LinkState& link);
// Sets interfaceActive. With autoconnect on, 1 (the loop scans). Otherwise
// the standard port is connected on the caller's thread: 1 when connected,
// 0 after three failed attempts (about 1.5 s plus the attempts). Either way
// the standard port is wanted from then on: the loop connects it again
// whenever it is lost or comes back, until pauseInterface. A host must call
// this once for a fixed port (setStandartPort, startMMFtoSerial_Thread on
// its thread, then resumeInterface): the link never opens the standard
// port of its own accord, so a port number set from saved settings moves
// no rig before the user asks for the connection.
std::int32_t resumeInterface(LinkState& link);
std::int32_t isInterfaceRunning(const LinkState& link);
std::int32_t enableAutoconnect(LinkState& link);
std::int32_t disableAutoconnect(LinkState& link);
// Takes the number after the first "COM" (capitals) as atoi does. 1 when
// "COM" was found, else 0 and the number is kept. A null text is refused.
std::int32_t setStandartPort(LinkState& link, const char* text);
// Length of the last identified pass in milliseconds.
double getOutputTimeFrame(const LinkState& link);

}  // namespace vr::link
