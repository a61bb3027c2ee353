// Serial devices given by name (the wind-fan port), beside the numbered COM
// ports of serial_port_win32.cpp.
#include <windows.h>

#include "platform/serial_port.h"

namespace vr::platform {

bool SerialPort::dosDeviceExists(const std::string& name) {
  char target[256];
  return QueryDosDeviceA(name.c_str(), target, sizeof target) != 0;
}

bool SerialPort::openDevice(const std::string& name) {
  const std::string path = "\\\\.\\" + name;
  // Share mode 0 makes the port exclusive: another open fails while this handle lives.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  handle_ = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool SerialPort::setTimeouts(const SerialTimeouts& t) {
  if (!isOpen()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  // All five timeouts are replaced, whereas setTotalTimeouts keeps the interval and the
  // multipliers. A zero total multiplier and constant means no total timeout for that direction.
  COMMTIMEOUTS c{};
  c.ReadIntervalTimeout = t.readIntervalMs;
  c.ReadTotalTimeoutMultiplier = t.readTotalMultiplierMs;
  c.ReadTotalTimeoutConstant = t.readTotalConstantMs;
  c.WriteTotalTimeoutMultiplier = t.writeTotalMultiplierMs;
  c.WriteTotalTimeoutConstant = t.writeTotalConstantMs;
  return SetCommTimeouts(reinterpret_cast<HANDLE>(handle_), &c) != 0;
}

}  // namespace vr::platform
