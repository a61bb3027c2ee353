#pragma once
// Process-wide flags of the controller link. Each is one atomic value, read at
// its point of use without a lock; a reader may see a change one pass late.
// They are shared by the host threads (the exports), the interface loop, the
// UDP listen thread and the multicast sender. Every value below is its start
// value at load; nothing resets them afterwards except the code named beside
// each one.
#include <atomic>
#include <cstdint>

namespace vr::link {

// Serial side running. Set when the interface loop starts; cleared by
// stopMMFtoSerial_Thread, which is how the loop learns to end.
inline std::atomic<bool> interfaceThreadRunning{false};

// Set by the interface loop as its very last step (after the port is closed);
// cleared when a loop starts.
inline std::atomic<bool> interfaceThreadFinished{false};

// True from the moment the interface loop begins its start-up until it has
// set interfaceThreadFinished. stopMMFtoSerial_Thread waits for a finished
// flag only while this is set, so a stop with no loop returns at once.
inline std::atomic<bool> interfaceLoopPresent{false};

// Network side running. Set by the UDP listen thread and the multicast sender
// at their start; cleared at their end and by stopMMFtoSerial_Thread (the two
// threads share it: whichever ends first stops the other).
inline std::atomic<bool> listenThreadRunning{false};

// Set by the listen thread or the multicast sender when it has ended; cleared
// when either starts. stopMMFtoSerial_Thread, while a loop is present, waits
// for this or interfaceThreadFinished.
inline std::atomic<bool> listenThreadFinished{false};

// Number of stopMMFtoSerial_Thread calls so far. The listen thread and the
// multicast sender set listenThreadRunning only at the end of their set-up;
// a stop that came between the host's start call and that point would be
// undone by it and the thread would run on. Each start notes this count and
// a thread that finds it changed after setting the flag clears it again.
inline std::atomic<std::uint32_t> networkStopCount{0};

// A serial controller is connected: set by a successful identification of the
// port, cleared whenever the link port is closed.
inline std::atomic<bool> portIdentified{false};

// A network side has been started at least once; never cleared.
inline std::atomic<bool> networkStarted{false};

// The serial controller is current: set by the interface loop when a parse
// accepted a frame, cleared on every loop pass without an identified port.
inline std::atomic<bool> controllerAnswering{false};

// The network peer is current: set by the listen thread when a parse accepted
// a frame, cleared by it after 8 s without one.
inline std::atomic<bool> networkPeerActive{false};

// False while the host has paused the link (pauseInterface). Starts TRUE; set
// again by resumeInterface and at the start of the interface loop, the listen
// thread and the multicast sender.
inline std::atomic<bool> interfaceActive{true};

// The interface loop scans the ports while no controller is identified.
inline std::atomic<bool> autoconnectEnabled{false};

// 0 at load; the frame parser sets it to 1 on a version report of 3.28 or
// later and nothing ever clears it. The multicast sender seals the auto
// messages it sends only while it is 1.
inline std::atomic<std::int32_t> peerCrcCapable{0};

}  // namespace vr::link
