#pragma once
// Bodies of the host message exports (sendMessagemmf, autoMessagemmf,
// readMessagemmf, newMessagemmf, isConnected). They work only on the queues
// and flags of the LinkState they are given and never build the engine. Host
// threads call them at any time; the game-source thread calls sendMessage
// once per 2 ms tick with the 36-byte controller frame. None of them throws.
#include <cstdint>

#include "link/link_state.h"

namespace vr::link {

// Size of the caller's buffer for readMessage, and the longest text
// autoMessage scans.
inline constexpr int kHostMessageMax = 4096;

// Copies `count` bytes into a new message and queues it: to the serial
// controller while it answers (the network peer gets what does not fit), else
// to the network peer while it is active, else to both send queues. Returns 1
// when queued (always 1 with no peer current), -1 when refused: no link
// thread running, count <= 0, null bytes, or the chosen queue full.
// A one-byte message is queued like any other; the interface loop writes it
// unchanged because there is no room for a check value.
//
// A controller frame (FC FC, 36 bytes) only matters while it is current: a
// send queue keeps the newest kQueuedFramesKept of them, dropping older
// ones as newer come (the host's other messages keep their order and are
// never dropped that way).
std::int32_t sendMessage(LinkState& link, const std::uint8_t* bytes, std::int32_t count);

// The engine's own frame of each tick, as sendMessage, but refused (-1)
// once the line has restarted since the tick read `restartsSeen`
// (lineRestarts): a frame built before the tick saw the restart would skip
// the fade that the restart asks for. Game-source thread.
std::int32_t sendControllerFrame(LinkState& link, const std::uint8_t* frame,
                                 std::uint32_t restartsSeen);

// Queues the text up to and including its first 0A 0D pair (scanning at most
// 4096 bytes; a zero byte does not end it) on autoTxQueue. Returns 1 if
// queued, 0 if the queue is full; with no link thread, a null text or no pair,
// prints "no valid data" (no line end) and returns 0.
std::int32_t autoMessage(LinkState& link, const std::uint8_t* text);

// Moves the oldest received message of the current peer into `buffer` (4096
// bytes), cut after its first 0A 0D pair, and returns its length; 0 when
// nothing waits, with no current peer, or when the message has no pair in its
// first 4096 bytes (it is discarded). A null buffer returns 0 and takes
// nothing.
std::int32_t readMessage(LinkState& link, std::uint8_t* buffer);

// 1 when the current peer's receive queue holds a message, else 0.
std::int32_t newMessage(LinkState& link);

// 1 when (portIdentified or networkStarted) and a link thread runs.
std::int32_t isConnected(const LinkState& link);

}  // namespace vr::link
