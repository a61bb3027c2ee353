#pragma once
// Everything the controller link keeps between calls: the steering flags, the
// five message queues, the serial port, and the loops' own counters, timers
// and buffers. One LinkState serves the host threads (the exports), the
// interface loop, the UDP listen thread, the multicast sender and the
// game-source tick at once; every function of link/ and net/ receives the
// state it works on. The library has one process-wide instance, which only
// the exports and the engine's tick reach (processLinkState); tests build
// their own, so each starts from the values below.
//
// The flags are atomic values read at their point of use without a lock; a
// reader may see a change one pass late. Each value below is its start value;
// nothing resets it afterwards except the code named beside it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "base/stopwatch.h"
#include "link/chunking.h"
#include "link/controller_port.h"
#include "link/message_queues.h"
#include "link/queued_frame.h"
#include "platform/precise_sleep.h"

namespace vr::link {

// How long after a stop that found no interface loop a start still counts
// as the one that stop was meant for (see LinkState::stopOvertookStart). A
// host thread begins within milliseconds of its creation, even under Wine
// on a loaded machine; a host that stops and starts again on purpose does
// so as a user acts, or after joining its thread.
inline constexpr std::chrono::milliseconds kOvertakenStartWindow{1000};

// Controller frames (FC FC, 36 bytes, the engine's tick or a host's) that a
// send queue keeps: the newest ten (20 ms of ticks). A frame only matters
// while it is current; older ones are dropped as newer ones come, so a peer
// that was slow never gets a backlog (and one that comes back gets none at
// all: restartLine drops them). Ten leave a loop that is late by a few
// ticks on a loaded machine every frame, so the rig never sees two fade
// steps in one.
inline constexpr std::size_t kQueuedFramesKept = 10;
// Bytes the port's driver may hold unsent before the loop stops writing
// controller frames to it: a few frames. A controller that stops reading
// (a native-USB one busy for a moment) gets current frames when it reads
// again, never the backlog of its stall.
inline constexpr std::uint32_t kLineBacklogBytes = 3 * 36;
// How often the loop tries the standard port again while it is wanted and
// not identified (a fixed port whose controller went away).
inline constexpr std::chrono::milliseconds kStandardPortRetry{500};
// The outputs a line restart fades in from, in frame order: the six rig
// axes, the belt and the wind.
inline constexpr int kRestartOrigins = 8;

// The port a listen thread binds when the host has set none.
inline constexpr std::int32_t kDefaultListenPort = 53241;

// The interface loop's reused pass buffers, so that a pass allocates nothing
// of its own once they have grown to the largest message.
struct PassBuffers {
  Message outgoing;
  Message autoMessage;
  std::uint8_t readChunk[4096];
};

struct LinkState {
  LinkState();
  LinkState(const LinkState&) = delete;
  LinkState& operator=(const LinkState&) = delete;

  // ---- steering flags

  // Serial side running. Set when the interface loop starts; cleared by
  // stopMMFtoSerial_Thread, which is how the loop learns to end.
  std::atomic<bool> interfaceThreadRunning{false};
  // Set by the interface loop as its very last step (after the port is
  // closed); cleared when a loop starts.
  std::atomic<bool> interfaceThreadFinished{false};
  // True from the moment the interface loop begins its start-up until its
  // tear-down is done. stopInterface waits for interfaceThreadFinished only
  // while this is set, so a stop with no loop returns at once.
  std::atomic<bool> interfaceLoopPresent{false};
  // The start and the stop of the interface loop decide under this lock
  // whether a loop is present: a stop either finds the loop (and ends it) or
  // leaves a note for a start that has not begun yet (stopOvertookStart).
  std::mutex lifecycleMutex;
  // A stop that found no loop: the host's thread that is to run
  // startMMFtoSerial_Thread may simply not have begun yet, so a start that
  // begins within kOvertakenStartWindow of that stop returns at once.
  // lifecycleMutex held.
  bool stopOvertookStart = false;
  std::chrono::steady_clock::time_point overtakingStopAt{};
  // Network threads (listen thread, multicast sender) started and not yet
  // past their last use of this state; stopInterface waits for 0.
  std::atomic<int> networkThreadsAlive{0};
  // Network side running. Set by the UDP listen thread and the multicast
  // sender at their start; cleared at their end and by stopInterface (the two
  // threads share it: whichever ends first stops the other).
  std::atomic<bool> listenThreadRunning{false};
  // Set by the listen thread or the multicast sender when it has ended;
  // cleared when either starts.
  std::atomic<bool> listenThreadFinished{false};
  // Number of stopInterface calls so far. The network threads set
  // listenThreadRunning only at the end of their set-up; a stop that came
  // between the host's start call and that point would be undone by it and
  // the thread would run on. Each start notes this count and a thread that
  // finds it changed after setting the flag clears it again.
  std::atomic<std::uint32_t> networkStopCount{0};
  // A serial controller is connected: set by a successful identification of
  // the port, cleared whenever the port is closed.
  std::atomic<bool> portIdentified{false};
  // A network side has been started at least once; never cleared.
  std::atomic<bool> networkStarted{false};
  // The serial controller is current: set by the interface loop when a parse
  // accepted a frame, cleared on every loop pass without an identified port.
  std::atomic<bool> controllerAnswering{false};
  // The network peer is current: set by the listen thread when a parse
  // accepted a frame, cleared by it after 8 s without one.
  std::atomic<bool> networkPeerActive{false};
  // False while the host has paused the link (pauseInterface). Starts TRUE;
  // set again by resumeInterface and at the start of the interface loop, the
  // listen thread and the multicast sender.
  std::atomic<bool> interfaceActive{true};
  // The interface loop scans the ports while no controller is identified.
  std::atomic<bool> autoconnectEnabled{false};
  // Set to 1 by the first accepted version report of 3.28 or later from
  // either peer (notePeerVersion) and never cleared. The multicast sender
  // seals the auto messages it sends only while it is 1.
  std::atomic<std::int32_t> peerCrcCapable{0};

  // ---- message queues (see message_queues.h)

  // To the serial controller. Filled by sendMessage (host threads and the
  // game-source thread once per tick); emptied by the interface loop, which
  // seals each message and writes it. Limit 150.
  MessageQueue controllerTxQueue;
  // To the network peer. Filled by sendMessage; emptied by the multicast
  // sender. Limit 150. The listen thread clears both send queues when the
  // network peer falls silent.
  MessageQueue networkTxQueue;
  // Auto messages for either peer. Filled by autoMessage; the interface loop
  // and the multicast sender repeat its front (advanceAutoMessage). Limit 150.
  MessageQueue autoTxQueue;
  // From the serial controller. Filled by the interface loop's parse;
  // emptied by readMessage.
  MessageQueue controllerRxQueue;
  // From the network peer. Filled by the listen thread's parse; emptied by
  // readMessage.
  MessageQueue networkRxQueue;
  // Notified by sendMessage whenever it queues for the controller (the
  // game-source tick, 500 times a second) or for the network peer; the
  // interface loop's and the multicast sender's waits between passes end on
  // them, so a queued frame leaves at once instead of at the next pass.
  platform::Waker controllerTxWaker;
  platform::Waker networkTxWaker;
  // The last controller frame sendMessage queued, from either sender.
  QueuedFrameRecord lastQueuedFrame;

  // ---- serial side

  // The controller's port; closed by its destructor at the latest.
  ControllerPort port;
  // Number n of the standard port "COMn"; set by setStandartPort, read by
  // connectStandardPort. 0 until set.
  std::atomic<std::int32_t> standardPortNumber{0};
  // Times the identified passes; getOutputTimeFrame reads its last interval.
  base::Stopwatch interfaceStopwatch;
  // Writes through `port`. Its message number carries across runs of the
  // interface loop.
  FrameSender serialFrameSender;
  // Writes of the lone auto message by the interface loop since it was last
  // removed (the multicast sender counts its own sends separately).
  std::atomic<std::int32_t> serialAutoRepeatCount{0};
  // Bytes read from the port and not yet parsed, kept across passes and
  // runs. Interface loop only (one loop runs at a time).
  std::vector<std::uint8_t> serialRxBuffer;
  PassBuffers passBuffers;

  // The controller's line started over: incremented when a controller is
  // identified (scan or standard port) and when a write stall ends, after
  // restartOrigin is written. The queued controller frames are dropped at
  // that moment, and the game-source tick, when it sees the count change,
  // fades its output in from restartOrigin over the fade time; until then
  // it queues no frame (sendControllerFrame refuses frames of an older
  // count), so the first frame the controller gets is that fade's first.
  std::atomic<std::uint32_t> lineRestarts{0};
  // Rest (all 0) after an identification: a controller that was away or
  // restarted holds its rest pose; the last frame the controller was given
  // after a write stall.
  std::atomic<double> restartOrigin[kRestartOrigins] = {};
  // A host asked for the standard port (resumeInterface with autoconnect
  // off): from then on, until pauseInterface, the loop connects it again
  // whenever it is not identified, as the scan does for autoconnect.
  std::atomic<bool> standardPortWanted{false};
  // Held through each connectStandardPort, which the host's resumeInterface
  // and the loop's reconnection may run at once.
  std::mutex standardPortMutex;
  // Controller frames dropped: in the send queues (an older one when a
  // newer came, or at a line restart), and at the port (its driver held a
  // backlog).
  std::atomic<std::uint64_t> framesDroppedQueued{0};
  std::atomic<std::uint64_t> framesDroppedAtLine{0};
  // Interface loop only: the line was found backed up (frames are being
  // dropped); the last controller frame written; the next try of the
  // standard port.
  bool lineStalled = false;
  bool frameDelivered = false;
  std::uint8_t lastDeliveredFrame[36] = {};
  std::chrono::steady_clock::time_point nextStandardPortTry{};

  // ---- network side

  // The port the next listen thread binds; a running one keeps its port.
  std::atomic<std::int32_t> listenPort{kDefaultListenPort};
  // Paces the multicast sender's passes (2000 us precise wait).
  base::Stopwatch senderStopwatch;
  // Sends of the lone auto message by the multicast sender since its last
  // removal.
  std::atomic<std::int32_t> senderAutoRepeatCount{0};
};

// The library's one instance, built before any export can be called and
// destroyed at exit. For engine/exports.cpp and the engine's tick only:
// everything in link/ and net/ receives its state from them.
LinkState& processLinkState();

// What a parse learned of the peer's version (FrameParse::peerVersion):
// latches peerCrcCapable at 3.28 (a version of 328) or later. Called after
// every parse by the interface loop and the listen thread.
void notePeerVersion(LinkState& link, std::optional<std::int32_t> version);

// An FC FC controller frame (36 bytes).
inline bool isControllerFrame(const Message& m) {
  return m.size() == 36 && m[0] == 0xFC && m[1] == 0xFC;
}

// The controller's line starts over (see LinkState::lineRestarts): the
// queued controller frames are dropped (the host's messages stay, in
// order), the origin is set (rest when `origin` is null, else the outputs
// of that 36-byte frame) and the count moves on. Interface loop, or the
// host thread of resumeInterface.
void restartLine(LinkState& link, const std::uint8_t* origin);

// Whether a link thread (the interface loop or a network thread) runs.
inline bool linkThreadRunning(const LinkState& link) {
  return link.interfaceThreadRunning.load() || link.listenThreadRunning.load();
}

}  // namespace vr::link
