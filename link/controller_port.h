#pragma once
// The controller link's serial port (the platform's SerialPort with the
// link's locking and settings). Each LinkState owns one; the interface loop
// uses it on every 2 ms pass, host threads through pauseInterface and
// resumeInterface. Every operation below takes the port's mutex for its whole
// duration, so a close from a host thread never lands in the middle of a
// write or read of the loop; a write or read on a port that another thread
// closed in between fails like any other.
//
// Failed system calls raise CSerialException with the calling thread's last
// system error code; the callers decide what to print.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>

#include "platform/serial_port.h"

namespace vr::link {

class CSerialException : public std::exception {
 public:
  // Takes the calling thread's last system error code.
  CSerialException();
  explicit CSerialException(std::uint32_t errorCode) : errorCode_(errorCode) {}
  ~CSerialException() override = default;
  const char* what() const noexcept override { return "serial port operation failed"; }

  std::uint32_t errorCode() const { return errorCode_; }

 private:
  std::uint32_t errorCode_;
};

// The link's port: its handle, closed by the destructor.
class ControllerPort {
 public:
  ControllerPort() = default;
  ~ControllerPort();
  ControllerPort(const ControllerPort&) = delete;
  ControllerPort& operator=(const ControllerPort&) = delete;

  bool isOpen() const;

  // WriteFile of all bytes; the count written is not looked at.
  void write(const std::uint8_t* bytes, std::size_t count);
  // Bytes waiting in the driver's input queue (ClearCommError, which also
  // clears a pending error). Throws on failure and on a closed port.
  std::uint32_t waitingBytes();
  // Written bytes the driver still holds unsent (ClearCommError's output
  // queue). Throws as waitingBytes.
  std::uint32_t unsentBytes();
  // ReadFile, waiting at most as the time-outs allow; returns the count read.
  std::size_t read(std::uint8_t* buffer, std::size_t count);
  // Drops what the driver has received (PurgeComm with PURGE_RXCLEAR).
  void purgeInput();

  // For openLinkPort and closeLinkPort, which hold the mutex themselves.
  std::mutex& mutex() { return mutex_; }
  platform::SerialPort& device() { return port_; }

 private:
  std::mutex mutex_;
  platform::SerialPort port_;
};

struct LinkState;

// Opens COMn as the state's port with the link's settings: 250000 baud 8N1,
// flow control off, 10000 ms total read and write time-outs, 40960-byte
// driver buffers. Returns 1, or 0 after printing
// "Serialexception when open port. , Error:%u\n"; a failed open may leave
// the handle open (the callers close it). Called by the port scan on the
// interface loop and by connectStandardPort on a host thread.
std::int32_t openLinkPort(LinkState& link, std::int32_t n);

// Clears portIdentified and closes the state's port if it is open. Always 1.
std::int32_t closeLinkPort(LinkState& link);

}  // namespace vr::link
