#include "link/interface_loop.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "link/frame_codec.h"
#include "link/link_flags.h"
#include "link/message_queues.h"
#include "link/port_discovery.h"
#include "link/serial_port.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/shared_memory.h"

namespace vr::link {

base::Stopwatch interfaceStopwatch;

FrameSender serialFrameSender{
    [](std::span<const std::uint8_t> bytes) { linkPort.write(bytes.data(), bytes.size()); }, 1};

namespace {

constexpr std::size_t kLinkBlockSize = 4096;

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void serialFailure(const CSerialException& e) {
  linkPrint(" Serial Exception Error: %u \n", e.errorCode());
  closeLinkPort();
}

// Bytes read from the port and not yet parsed, kept across passes and runs.
// Interface loop only.
std::vector<std::uint8_t> serialRxBuffer;

// Reused by every pass so that a pass allocates nothing of its own once the
// buffers have grown to the largest message.
struct PassBuffers {
  Message outgoing;
  Message autoMessage;
  std::uint8_t readChunk[4096];
};

void sendQueued(PassBuffers& b) {
  while (controllerTxQueue.copyFront(b.outgoing)) {
    // A one-byte message has no room for a check value and goes out as it is.
    sealMessage(b.outgoing);
    try {
      sendFrame(serialFrameSender, b.outgoing);
    } catch (const CSerialException& e) {
      serialFailure(e);
    }
    controllerTxQueue.popFront();
  }
}

void sendAuto(PassBuffers& b) {
  if (!autoTxQueue.copyFront(b.autoMessage)) return;
  if (b.autoMessage.size() > 2) {
    try {
      linkPort.write(b.autoMessage.data(), b.autoMessage.size());
    } catch (const CSerialException& e) {
      serialFailure(e);
    }
  }
  // The front repeats until a newer one is queued, or for 11 more passes
  // when it stays alone.
  if (autoTxQueue.size() > 1) {
    autoTxQueue.popFront();
    autoRepeatCount.store(0);
  } else if (autoRepeatCount.load() > 10) {
    autoTxQueue.popFront();
    autoRepeatCount.store(1);
  } else {
    autoRepeatCount.fetch_add(1);
  }
}

// False when the read failed (the pass then ends at once).
bool readWaiting(PassBuffers& b) {
  try {
    // waitingBytes also fails on a port closed by another thread.
    std::uint32_t left = linkPort.waitingBytes();
    while (left > 0) {
      const std::size_t want = left < sizeof(b.readChunk) ? left : sizeof(b.readChunk);
      const std::size_t got = linkPort.read(b.readChunk, want);
      if (got == 0) break;
      serialRxBuffer.insert(serialRxBuffer.end(), b.readChunk, b.readChunk + got);
      left -= static_cast<std::uint32_t>(got);
    }
    return true;
  } catch (const CSerialException& e) {
    serialFailure(e);
    return false;
  }
}

// The loop's pass buffers: one loop runs at a time.
PassBuffers passBuffers;

void runLoop() {
  interfaceThreadRunning.store(true);
  interfaceThreadFinished.store(false);
  interfaceActive.store(true);
  interfaceStopwatch.lap();
  interfaceStopwatch.restart();
  ChunkAssembler assembler(&controllerRxQueue);
  serialRxBuffer.reserve(16384);

  while (interfaceThreadRunning.load()) {
    if (!interfaceActive.load() || networkPeerActive.load()) {
      sleepMs(kPausedPassWaitMs);
      continue;
    }
    if (!portIdentified.load()) {
      controllerAnswering.store(false);
      if (autoconnectEnabled.load())
        scanPorts();
      else
        sleepMs(kIdlePassWaitMs);
      continue;
    }
    if (!runIdentifiedPass(assembler)) continue;  // read failed: no pacing
    interfaceStopwatch.preciseWait();
  }

  closeLinkPort();
  interfaceThreadFinished.store(true);
}

// One of the two link blocks; nothing is written to or read from them, they
// only exist while a loop runs. False when the block could not be created
// (silently) or viewed (printed, and the block closed again).
bool openLinkBlock(platform::SharedMemory& block, const char* name) {
  if (!block.createOrOpen(name, kLinkBlockSize)) return false;
  if (!block.mapView(0, true)) {
    linkPrint("Could not map view of file (%d).\n", block.lastError());
    block.close();
    return false;
  }
  return true;
}

}  // namespace

bool runIdentifiedPass(ChunkAssembler& assembler) {
  sendQueued(passBuffers);
  sendAuto(passBuffers);
  if (!readWaiting(passBuffers)) return false;
  if (parseFrames(serialRxBuffer, controllerRxQueue, assembler)) controllerAnswering.store(true);
  return true;
}

std::int32_t startInterface() {
  interfaceLoopPresent.store(true);
  platform::requestTimerResolution1ms();
  platform::raiseProcessPriority();
  platform::raiseThreadPriority();

  platform::SharedMemory tx;
  platform::SharedMemory rx;
  // The rx block is made only after the tx block: a failed tx block leaves
  // both out (the loop runs without them all the same).
  if (openLinkBlock(tx, "Vellorapid_tx")) openLinkBlock(rx, "Vellorapid_rx");

  runLoop();

  tx.close();
  rx.close();
  closeLinkPort();
  interfaceLoopPresent.store(false);
  return 1;
}

void stopInterface() {
  interfaceThreadRunning.store(false);
  networkStopCount.fetch_add(1);  // before the flag: see networkStopCount
  listenThreadRunning.store(false);
  // A stop that lands between a start's first step and the loop setting its
  // run flag would otherwise wait for a loop that never ends: keep clearing
  // the flag while waiting.
  while (interfaceLoopPresent.load() && !interfaceThreadFinished.load() && !listenThreadFinished.load()) {
    sleepMs(1);
    interfaceThreadRunning.store(false);
  }
}

std::int32_t pauseInterface() {
  interfaceActive.store(false);
  closeLinkPort();
  return 1;
}

std::int32_t resumeInterface() {
  interfaceActive.store(true);
  if (autoconnectEnabled.load()) return 1;
  for (int attempt = 0; attempt < 3; ++attempt) {
    connectStandardPort();
    if (portIdentified.load()) return 1;
    sleepMs(500);
  }
  return 0;
}

std::int32_t isInterfaceRunning() { return interfaceActive.load() ? 1 : 0; }

std::int32_t enableAutoconnect() {
  autoconnectEnabled.store(true);
  return 1;
}

std::int32_t disableAutoconnect() {
  autoconnectEnabled.store(false);
  return 1;
}

std::int32_t setStandartPort(const char* text) {
  if (!text) return 0;
  const char* com = std::strstr(text, "COM");
  if (!com) return 0;
  // atoi's conversion, without its undefined result on overflow.
  const long value = std::strtol(com + 3, nullptr, 10);
  standardPortNumber.store(static_cast<std::int32_t>(value));
  return 1;
}

double getOutputTimeFrame() { return interfaceStopwatch.intervalMs(); }

}  // namespace vr::link
