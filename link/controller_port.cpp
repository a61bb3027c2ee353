/*
 * Serialises access to the serial device and turns failed device calls into exceptions. Each
 * transfer method locks the mutex for one device call. Opening and closing lock it once around
 * several steps and work on the raw device, because calling the locking methods from there would
 * lock a non-recursive mutex twice. openLinkPort converts a serial exception into a 0 result; the
 * transfer methods let it reach their caller.
 */
#include "link/controller_port.h"

#include <chrono>
#include <thread>

#include "base/console.h"
#include "link/link_state.h"

namespace vr::link {

// The error code is read at construction, so throw straight after the failing call, before another
// system call on this thread can replace it.
CSerialException::CSerialException() : errorCode_(platform::serialLastError()) {}

ControllerPort::~ControllerPort() { port_.close(); }

bool ControllerPort::isOpen() const { return port_.isOpen(); }

void ControllerPort::write(const std::uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  std::size_t written = 0;
  if (!port_.write(bytes, count, written)) throw CSerialException();
}

std::uint32_t ControllerPort::waitingBytes() {
  std::lock_guard lock(mutex_);
  std::uint32_t waiting = 0;
  if (!port_.clearErrors(waiting)) throw CSerialException();
  return waiting;
}

std::uint32_t ControllerPort::unsentBytes() {
  std::lock_guard lock(mutex_);
  std::uint32_t waiting = 0, unsent = 0;
  if (!port_.clearErrors(waiting, &unsent)) throw CSerialException();
  return unsent;
}

std::size_t ControllerPort::read(std::uint8_t* buffer, std::size_t count) {
  std::lock_guard lock(mutex_);
  std::size_t got = 0;
  if (!port_.read(buffer, count, got)) throw CSerialException();
  return got;
}

void ControllerPort::purgeInput() {
  std::lock_guard lock(mutex_);
  if (!port_.purgeInput()) throw CSerialException();
}

namespace {

// A transfer keeps the mutex while it waits, so a stalled one can hold up other port users for
// this long.
constexpr std::uint32_t kTotalTimeoutMs = 10000;
constexpr std::uint32_t kDriverBufferBytes = 40960;

// The open sequence; every failure throws with the failing call's error.
void openAndConfigure(platform::SerialPort& port, std::int32_t n) {
  // Tested before the close, so asking for a device that does not exist leaves the current port as
  // it was.
  if (!platform::SerialPort::deviceExists(n)) throw CSerialException();
  port.close();
  if (!port.open(n)) throw CSerialException();
  platform::SerialLineSettings line;                        // 250000 8N1, flow control off
  if (!port.configureLine(line)) throw CSerialException();  // closed, error kept
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // Only receives results that are then ignored; what counts is whether the calls succeed.
  std::uint32_t value = 0;
  if (!port.modemStatus(value)) throw CSerialException();
  if (!port.clearErrors(value)) throw CSerialException();
  if (!port.clearErrors(value)) throw CSerialException();
  if (!port.setTotalTimeouts(kTotalTimeoutMs, kTotalTimeoutMs)) throw CSerialException();
  if (!port.setBufferSizes(kDriverBufferBytes, kDriverBufferBytes)) throw CSerialException();
}

}  // namespace

std::int32_t openLinkPort(LinkState& link, std::int32_t n) {
  std::lock_guard lock(link.port.mutex());
  try {
    openAndConfigure(link.port.device(), n);
    return 1;
  } catch (const CSerialException&) {
    base::consoleSay(base::ConsoleLevel::Info, "Serialexception when open port. , Error:%u\n",
                     platform::serialLastError());
    return 0;
  }
}

std::int32_t closeLinkPort(LinkState& link) {
  std::lock_guard lock(link.port.mutex());
  // Cleared before the close, so this function does not pass through a state where the port is
  // closed but still marked identified.
  link.portIdentified.store(false);
  link.port.device().close();
  return 1;
}

}  // namespace vr::link
