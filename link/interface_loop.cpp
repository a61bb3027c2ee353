#include "link/interface_loop.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "base/console.h"
#include "link/host_messages.h"

#include "base/stopwatch.h"
#include "link/controller_port.h"
#include "link/frame_codec.h"
#include "link/message_queues.h"
#include "link/port_discovery.h"
#include "platform/clock.h"
#include "platform/shared_memory.h"

namespace vr::link {

namespace {

constexpr std::size_t kLinkBlockSize = 4096;

void serialFailure(LinkState& link, const CSerialException& e) {
  base::consoleSay(base::ConsoleLevel::Info, " Serial Exception Error: %u \n", e.errorCode());
  closeLinkPort(link);
}

// Whether the controller's line takes a controller frame now: the driver
// holds at most kLineBacklogBytes unsent. A controller that stopped reading
// shows as a growing output queue; its frames are then dropped here, and
// when it reads again the line starts over from the last frame it was
// given (restartLine), so it never receives the frames of its stall and
// the rig glides from where it stopped. False after a failed query (the
// port is then closed).
bool lineTakesFrame(LinkState& link, bool& restarted) {
  std::uint32_t unsent = 0;
  try {
    unsent = link.port.unsentBytes();
  } catch (const CSerialException& e) {
    serialFailure(link, e);
    return false;
  }
  if (unsent > kLineBacklogBytes) {
    link.lineStalled = true;
    link.framesDroppedAtLine.fetch_add(1);
    return false;
  }
  if (link.lineStalled) {
    link.lineStalled = false;
    restartLine(link, link.frameDelivered ? link.lastDeliveredFrame : nullptr);
    restarted = true;
    return false;
  }
  return true;
}

void sendQueued(LinkState& link) {
  PassBuffers& b = link.passBuffers;
  while (link.controllerTxQueue.copyFront(b.outgoing)) {
    const bool frame = isControllerFrame(b.outgoing);
    bool restarted = false;
    if (frame && !lineTakesFrame(link, restarted)) {
      // A restart has removed every queued frame, this one too; the host's
      // messages behind it go out on the next pass.
      if (restarted) return;
      link.controllerTxQueue.popFront();
      continue;
    }
    // A one-byte message has no room for a check value and goes out as it is.
    sealMessage(b.outgoing);
    try {
      sendFrame(link.serialFrameSender, b.outgoing);
      if (frame) {
        std::memcpy(link.lastDeliveredFrame, b.outgoing.data(), sizeof link.lastDeliveredFrame);
        link.frameDelivered = true;
      }
    } catch (const CSerialException& e) {
      serialFailure(link, e);
    }
    link.controllerTxQueue.popFront();
  }
}

// The auto message goes to the controller raw (never sealed, never chunked).
void sendAuto(LinkState& link) {
  PassBuffers& b = link.passBuffers;
  if (!link.autoTxQueue.copyFront(b.autoMessage)) return;
  if (b.autoMessage.size() > 2) {
    try {
      link.port.write(b.autoMessage.data(), b.autoMessage.size());
    } catch (const CSerialException& e) {
      serialFailure(link, e);
    }
  }
  advanceAutoMessage(link.autoTxQueue, link.serialAutoRepeatCount);
}

// False when the read failed (the pass then ends at once).
bool readWaiting(LinkState& link) {
  PassBuffers& b = link.passBuffers;
  try {
    // waitingBytes also fails on a port closed by another thread.
    std::uint32_t left = link.port.waitingBytes();
    while (left > 0) {
      const std::size_t want = left < sizeof(b.readChunk) ? left : sizeof(b.readChunk);
      const std::size_t got = link.port.read(b.readChunk, want);
      if (got == 0) break;
      link.serialRxBuffer.insert(link.serialRxBuffer.end(), b.readChunk, b.readChunk + got);
      left -= static_cast<std::uint32_t>(got);
    }
    return true;
  } catch (const CSerialException& e) {
    serialFailure(link, e);
    return false;
  }
}

// The fixed port's reconnection: once a host has asked for the standard
// port (resumeInterface) and until it pauses the link, a pass without an
// identified controller tries that port again every kStandardPortRetry, as
// the scan keeps looking for autoconnect. The port is opened only when the
// system lists it with a supported adapter (checked without a word, so a
// port that stays away prints nothing). False when nothing was tried.
bool reconnectStandardPort(LinkState& link) {
  if (!link.standardPortWanted.load()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (now < link.nextStandardPortTry) return false;
  link.nextStandardPortTry = now + kStandardPortRetry;
  if (!checkUsbIdentity(comPortName(link.standardPortNumber.load()), /*report=*/false))
    return false;
  connectStandardPort(link);
  return true;
}

// interfaceThreadRunning (and before it interfaceActive) was raised by
// startInterface under the lifecycle lock, so that a stop is never undone by
// the loop raising it later.
void runLoop(LinkState& link) {
  link.interfaceStopwatch.lap();
  link.interfaceStopwatch.restart();
  ChunkAssembler assembler(&link.controllerRxQueue);
  link.serialRxBuffer.reserve(16384);

  while (link.interfaceThreadRunning.load()) {
    if (!link.interfaceActive.load() || link.networkPeerActive.load()) {
      base::sleepFor(std::chrono::milliseconds(kPausedPassWaitMs));
      continue;
    }
    if (!link.portIdentified.load()) {
      link.controllerAnswering.store(false);
      link.lineStalled = false;
      link.frameDelivered = false;
      if (link.autoconnectEnabled.load())
        scanPorts(link);
      else if (!reconnectStandardPort(link))
        base::sleepFor(std::chrono::milliseconds(kIdlePassWaitMs));
      continue;
    }
    if (!runIdentifiedPass(link, assembler)) continue;  // read failed: no pacing
    // The next pass begins 2000 us after this one, or as soon as sendMessage
    // queues a frame, whichever comes first; either way it is a whole pass
    // and the next period is measured from it.
    link.interfaceStopwatch.preciseWait(&link.controllerTxWaker);
  }

  closeLinkPort(link);
  link.interfaceThreadFinished.store(true);
}

// One of the two link blocks; nothing is written to or read from them, they
// only exist while a loop runs. False when the block could not be created
// (silently) or viewed (printed, and the block closed again).
bool openLinkBlock(platform::SharedMemory& block, const char* name) {
  if (!block.createOrOpen(name, kLinkBlockSize)) return false;
  if (!block.mapView(0, true)) {
    base::consoleSay(base::ConsoleLevel::Info, "Could not map view of file (%d).\n",
                     block.lastError());
    block.close();
    return false;
  }
  return true;
}

}  // namespace

bool runIdentifiedPass(LinkState& link, ChunkAssembler& assembler) {
  sendQueued(link);
  sendAuto(link);
  if (!readWaiting(link)) return false;
  const FrameParse parsed = parseFrames(link.serialRxBuffer, link.controllerRxQueue, assembler);
  notePeerVersion(link, parsed.peerVersion);
  if (parsed.accepted) link.controllerAnswering.store(true);
  return true;
}

std::int32_t startInterface(LinkState& link) {
  {
    std::lock_guard<std::mutex> lock(link.lifecycleMutex);
    const bool overtaken =
        link.stopOvertookStart &&
        std::chrono::steady_clock::now() - link.overtakingStopAt < kOvertakenStartWindow;
    link.stopOvertookStart = false;
    // The host's stop came before this thread got here: it was meant for
    // this start, which therefore runs no loop at all.
    if (overtaken) return 1;
    link.interfaceLoopPresent.store(true);
    link.interfaceThreadFinished.store(false);
    // Active before running: whoever sees the loop running sees it active.
    link.interfaceActive.store(true);
    link.interfaceThreadRunning.store(true);
  }
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();

  platform::SharedMemory tx;
  platform::SharedMemory rx;
  // The rx block is made only after the tx block: a failed tx block leaves
  // both out (the loop runs without them all the same).
  if (openLinkBlock(tx, "Vellorapid_tx")) openLinkBlock(rx, "Vellorapid_rx");

  runLoop(link);

  // Closed (and unmapped) before the loop is reported gone, so that a new
  // start finds the names free.
  tx.close();
  rx.close();
  closeLinkPort(link);
  link.interfaceLoopPresent.store(false);
  return 1;
}

void stopInterface(LinkState& link) {
  {
    std::lock_guard<std::mutex> lock(link.lifecycleMutex);
    link.interfaceThreadRunning.store(false);
    link.networkStopCount.fetch_add(1);  // before the flag: see networkStopCount
    link.listenThreadRunning.store(false);
    if (!link.interfaceLoopPresent.load()) {
      link.stopOvertookStart = true;
      link.overtakingStopAt = std::chrono::steady_clock::now();
    }
  }
  // Returns only when every link thread is past its last send: the loop's
  // current pass (a running port scan first finishes its current port) and
  // each network thread's. Nothing is written to the controller or the
  // network after this returns.
  while ((link.interfaceLoopPresent.load() && !link.interfaceThreadFinished.load()) ||
         link.networkThreadsAlive.load() > 0)
    base::sleepFor(std::chrono::milliseconds(1));
}

std::int32_t pauseInterface(LinkState& link) {
  link.interfaceActive.store(false);
  link.standardPortWanted.store(false);
  closeLinkPort(link);
  return 1;
}

std::int32_t resumeInterface(LinkState& link) {
  link.interfaceActive.store(true);
  if (link.autoconnectEnabled.load()) return 1;
  // From now on the loop keeps this port connected (see
  // reconnectStandardPort), whether or not the attempts below succeed.
  link.standardPortWanted.store(true);
  for (int attempt = 0; attempt < 3; ++attempt) {
    connectStandardPort(link);
    if (link.portIdentified.load()) return 1;
    base::sleepFor(std::chrono::milliseconds(500));
  }
  return 0;
}

std::int32_t isInterfaceRunning(const LinkState& link) {
  return link.interfaceActive.load() ? 1 : 0;
}

std::int32_t enableAutoconnect(LinkState& link) {
  link.autoconnectEnabled.store(true);
  return 1;
}

std::int32_t disableAutoconnect(LinkState& link) {
  link.autoconnectEnabled.store(false);
  return 1;
}

std::int32_t setStandartPort(LinkState& link, const char* text) {
  if (!text) return 0;
  const char* com = std::strstr(text, "COM");
  if (!com) return 0;
  // atoi's conversion, without its undefined result on overflow.
  const long value = std::strtol(com + 3, nullptr, 10);
  link.standardPortNumber.store(static_cast<std::int32_t>(value));
  return 1;
}

double getOutputTimeFrame(const LinkState& link) { return link.interfaceStopwatch.intervalMs(); }

}  // namespace vr::link
