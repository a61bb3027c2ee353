/*
 * Talks to the telemetry server over TCP in two separate phases. Detection opens a throwaway
 * connection, sends a handshake and asks only whether anything comes back. open() then makes the
 * lasting connection, on which each read() sends a request and hands a waiting reply to the
 * decoder. A start of the socket library is undone on each failure path, and by close() for a
 * connection that opened.
 */
#include "sources/nolimits2_reader.h"

#include "base/console.h"

namespace vr::sources {

namespace {

// Takes the handle by reference so that the caller's own copy becomes invalid, which lets close()
// run twice without a second release. The release is unconditional: call this only while holding a
// library start.
void closeAndRelease(platform::SocketHandle& s) {
  if (s != platform::kInvalidSocket) platform::closeSocket(s);
  s = platform::kInvalidSocket;
  platform::socketLibraryRelease();
}

}  // namespace

// Shifting puts the high byte first whatever the host's byte order: id 3243 (0x0CAB) goes out as
// 0, 0, 0x0C, 0xAB.
void buildNl2Request(std::uint16_t type, std::uint32_t requestId,
                     std::uint8_t (&out)[kNl2RequestSize]) {
  out[0] = 'N';
  out[1] = static_cast<std::uint8_t>(type >> 8);
  out[2] = static_cast<std::uint8_t>(type);
  out[3] = static_cast<std::uint8_t>(requestId >> 24);
  out[4] = static_cast<std::uint8_t>(requestId >> 16);
  out[5] = static_cast<std::uint8_t>(requestId >> 8);
  out[6] = static_cast<std::uint8_t>(requestId);
  out[7] = 0;
  out[8] = 0;
  out[9] = 'L';
}

bool NoLimits2Reader::handshake(const char* ipv4) {
  if (platform::socketLibraryStart() != 0) {
    probeNotes.systemError("Error initializing Winsock");
    return false;
  }
  platform::SocketHandle s = platform::tcpSocket();
  if (s == platform::kInvalidSocket) {
    probeNotes.systemError("Error creating socket");
    platform::socketLibraryRelease();
    return false;
  }
  if (!platform::connectTo(s, ipv4, static_cast<std::uint16_t>(game().port))) {
    probeNotes.systemError("Error connecting to server");
    closeAndRelease(s);
    return false;
  }
  // Switched only after connecting, since a non-blocking connect usually returns before the
  // connection stands.
  if (!platform::setNonBlocking(s)) {
    probeNotes.systemError("Error setting socket as non-blocking");
    closeAndRelease(s);
    return false;
  }
  std::uint8_t request[kNl2RequestSize];
  buildNl2Request(kNl2TypeHandshake, kNl2HandshakeId, request);
  if (platform::sendBytes(s, request, sizeof request) < 0)
    probeNotes.systemError("Error sending data");
  const int ready = platform::waitReadable(s, 0, 500000);
  if (ready < 0) probeNotes.systemError("Error in select");
  closeAndRelease(s);
  // Readiness alone decides: nothing is received or checked, and a timeout (0) and a failed wait
  // (below 0) both give false.
  return ready > 0;
}

bool NoLimits2Reader::probe() {
  connectedMarker = handshake("127.0.0.1") ? 1 : 0;
  return connectedMarker != 0;
}

bool NoLimits2Reader::open() {
  if (platform::socketLibraryStart() != 0) {
    base::consoleSystemError("Error initializing Winsock");
    return false;
  }
  socket = platform::tcpSocket();
  if (socket == platform::kInvalidSocket) {
    base::consoleSystemError("Error creating socket");
    platform::socketLibraryRelease();
    return false;
  }
  if (!platform::connectTo(socket, "127.0.0.1", static_cast<std::uint16_t>(game().port)) ||
      !platform::setNonBlocking(socket)) {
    closeAndRelease(socket);
    return false;
  }
  return true;
}

bool NoLimits2Reader::read(base::GameData& d) {
  data = &d;
  std::uint8_t request[kNl2RequestSize];
  buildNl2Request(kNl2TypeTelemetryRequest, kNl2TelemetryId, request);
  if (platform::sendBytes(socket, request, sizeof request) < 0)
    base::consoleSystemError("Error sending data");
  // The zero wait keeps the tick from stalling, so the reply taken may answer a request sent on an
  // earlier tick.
  if (platform::waitReadable(socket, 0, 0) <= 0) return false;
  replyLength = platform::receiveBytes(socket, reply, static_cast<int>(sizeof reply));
  // Must come before the cast to size_t below, which would turn a negative result into a huge
  // length.
  if (replyLength < 2) return false;
  updateTimeFrame(stopwatch, d);
  return decodeNl2Reply({reply, static_cast<std::size_t>(replyLength)}, motion, d);
}

// After a failed connect the socket is already closed and the library
// released; releasing it a second time would take a start that another
// receiver still counts on, so an absent socket releases nothing.
void NoLimits2Reader::close() {
  connectedMarker = 0;
  if (socket != platform::kInvalidSocket) closeAndRelease(socket);
}

}  // namespace vr::sources
