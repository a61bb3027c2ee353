/*
 * Drives one COM port through the Win32 comm calls, keeping the handle as an integer in handle_. A
 * port has to be opened before it is configured or used; on a closed one these operations fail
 * with ERROR_INVALID_HANDLE. Failures return false and leave the reason in the thread's last
 * error, which serialLastError reads. A failed configureLine also closes the port, while the other
 * operations leave it open.
 */
#include "platform/serial_port.h"

#include <windows.h>

#include <cwchar>

namespace vr::platform {

namespace {

HANDLE h(std::intptr_t v) { return reinterpret_cast<HANDLE>(v); }

// A closed port: INVALID_HANDLE_VALUE is also the current-process pseudo
// handle, so it is never handed to a comm call.
bool closedPort() {
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

std::uint32_t serialLastError() { return GetLastError(); }
void setSerialLastError(std::uint32_t code) { SetLastError(code); }

SerialPort::~SerialPort() { close(); }

bool SerialPort::deviceExists(std::int32_t n) {
  wchar_t name[32];
  std::swprintf(name, 32, L"COM%d", n);
  // The configuration record is 52 bytes on x64 (COMMCONFIG with its DCB);
  // a provider-specific tail would need more and fails the call, which a
  // real adapter driver never asks for.
  alignas(8) unsigned char config[52] = {};
  DWORD size = sizeof(config);
  return GetDefaultCommConfigW(name, reinterpret_cast<COMMCONFIG*>(config), &size) != 0;
}

bool SerialPort::open(std::int32_t n) {
  wchar_t path[40];
  std::swprintf(path, 40, L"\\\\.\\COM%d", n);
  // No overlapped flag is given, so reads and writes block until they finish or the port's
  // timeouts end them.
  HANDLE handle =
      CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

void SerialPort::close() {
  if (!isOpen()) return;
  // CloseHandle may change the last error. Keeping it lets a caller still see why SetCommState
  // failed after configureLine has closed the port.
  const DWORD kept = GetLastError();
  CloseHandle(h(handle_));
  handle_ = kInvalid;
  SetLastError(kept);
}

bool SerialPort::configureLine(const SerialLineSettings& s) {
  if (!isOpen()) return closedPort();
  DCB dcb{};
  dcb.DCBlength = sizeof(dcb);
  // Starting from the current state keeps the DCB fields that are not set below.
  if (!GetCommState(h(handle_), &dcb)) {
    close();
    return false;
  }
  dcb.BaudRate = s.baudRate;
  dcb.ByteSize = s.dataBits;
  dcb.Parity = s.parity ? (s.oddParity ? ODDPARITY : EVENPARITY) : NOPARITY;
  dcb.StopBits = s.twoStopBits ? TWOSTOPBITS : ONESTOPBIT;
  // With flowControl set, the flow fields keep the values GetCommState returned.
  if (!s.flowControl) {
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
  }
  if (!SetCommState(h(handle_), &dcb)) {
    close();
    return false;
  }
  return true;
}

bool SerialPort::modemStatus(std::uint32_t& status) {
  if (!isOpen()) return closedPort();
  DWORD st = 0;
  if (!GetCommModemStatus(h(handle_), &st)) return false;
  status = st;
  return true;
}

bool SerialPort::clearErrors(std::uint32_t& waitingBytes, std::uint32_t* unsentBytes) {
  if (!isOpen()) return closedPort();
  DWORD errors = 0;
  COMSTAT stat{};
  // The call also resets the driver's error flag; the error bits are not passed on, only the queue
  // counts.
  if (!ClearCommError(h(handle_), &errors, &stat)) return false;
  waitingBytes = stat.cbInQue;
  if (unsentBytes) *unsentBytes = stat.cbOutQue;
  return true;
}

bool SerialPort::setTotalTimeouts(std::uint32_t readTotalMs, std::uint32_t writeTotalMs) {
  if (!isOpen()) return closedPort();
  COMMTIMEOUTS t{};
  // Read first, so that the interval and multiplier timeouts survive the change of the two
  // constants.
  if (!GetCommTimeouts(h(handle_), &t)) return false;
  t.ReadTotalTimeoutConstant = readTotalMs;
  t.WriteTotalTimeoutConstant = writeTotalMs;
  return SetCommTimeouts(h(handle_), &t) != 0;
}

bool SerialPort::setBufferSizes(std::uint32_t input, std::uint32_t output) {
  if (!isOpen()) return closedPort();
  return SetupComm(h(handle_), input, output) != 0;
}

bool SerialPort::write(const std::uint8_t* bytes, std::size_t count, std::size_t& written) {
  if (!isOpen()) return closedPort();
  DWORD n = 0;
  const BOOL ok = WriteFile(h(handle_), bytes, static_cast<DWORD>(count), &n, nullptr);
  // Set on failure too. A write that times out can succeed with fewer bytes, so callers compare
  // this with count.
  written = n;
  return ok != 0;
}

bool SerialPort::read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
  if (!isOpen()) return closedPort();
  DWORD n = 0;
  const BOOL ok = ReadFile(h(handle_), buffer, static_cast<DWORD>(count), &n, nullptr);
  // A read timeout is a success with fewer bytes than asked for, possibly 0.
  got = n;
  return ok != 0;
}

bool SerialPort::purgeInput() {
  if (!isOpen()) return closedPort();
  return PurgeComm(h(handle_), PURGE_RXCLEAR) != 0;
}

}  // namespace vr::platform
