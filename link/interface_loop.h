#pragma once
// The interface loop: the serial side of the controller link. The host runs
// it by calling startInterface (startMMFtoSerial_Thread) on a thread of its
// own, which returns only after stopInterface. Each pass, 500 a second while
// a controller is identified, writes every message of controllerTxQueue
// sealed with its check value, writes the auto message raw, reads what the
// controller sent and parses it into controllerRxQueue.
//
// The other functions are called by host threads at any time and steer the
// loop through the atomic link flags; resumeInterface also connects the
// standard port itself, on the caller's thread.
#include <atomic>
#include <cstdint>

#include "base/stopwatch.h"
#include "link/chunking.h"

namespace vr::link {

// Writes of the lone auto message since it was last removed.
inline std::atomic<std::int32_t> autoRepeatCount{0};

// Times the identified passes; getOutputTimeFrame reads its last interval.
extern base::Stopwatch interfaceStopwatch;
// The serial FrameSender: writes through linkPort. Its message number
// carries across runs of the loop.
extern FrameSender serialFrameSender;

// How long a pass waits when it has nothing to do: paused, or the network
// peer is current (100 ms); running, active, no port identified and
// autoconnect off (idle). The idle wait is short so that a connection made
// by resumeInterface on a host thread is served within a few ms, and long
// enough that the loop, at time-critical priority, does not spin.
inline constexpr int kPausedPassWaitMs = 100;
inline constexpr int kIdlePassWaitMs = 10;

// The work of one pass with a controller identified, without the pacing
// wait: writes controllerTxQueue sealed, the auto message raw, reads what
// waits and parses it (setting controllerAnswering on an accepted frame).
// False when the read failed (the port is then closed). Called by the loop
// every 2 ms, and by the pass benchmark.
bool runIdentifiedPass(ChunkAssembler& assembler);

// startMMFtoSerial_Thread: start-up (timer resolution, priorities, the
// "Vellorapid_tx"/"Vellorapid_rx" blocks), the loop on the calling thread
// until stopInterface, tear-down. Always 1.
std::int32_t startInterface();
// stopMMFtoSerial_Thread: ends the loop and the network threads; while a
// loop runs, waits (checking every 1 ms) until it or a network thread has
// finished. Returns at once when no loop runs.
void stopInterface();

std::int32_t pauseInterface();
// 1 when connected (or left to the scan with autoconnect on), 0 after three
// failed attempts on the standard port (about 1.5 s plus the attempts).
std::int32_t resumeInterface();
std::int32_t isInterfaceRunning();
std::int32_t enableAutoconnect();
std::int32_t disableAutoconnect();
// Takes the number after the first "COM" (capitals) as atoi does. 1 when
// "COM" was found, else 0 and the number is kept. A null text is refused.
std::int32_t setStandartPort(const char* text);
// Length of the last identified pass in milliseconds.
double getOutputTimeFrame();

}  // namespace vr::link
