// Serial devices given by name (the wind-fan port), beside the numbered COM
// ports of serial_port_posix.cpp: "COM5" is the entry COM5 of the port
// directory, a symbolic link to the tty.
#include <errno.h>
#include <sys/stat.h>

#include "platform/posix/port_dir_posix.h"
#include "platform/serial_port.h"

namespace vr::platform {

namespace {

// Only plain entry names: "../x" or "/dev/x" would reach outside the port
// directory, which Windows device names cannot do either.
bool plainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool failWith(int code) {
  setSerialLastError(static_cast<std::uint32_t>(code));
  return false;
}

}  // namespace

bool SerialPort::dosDeviceExists(const std::string& name) {
  if (!plainName(name)) return failWith(ENOENT);
  struct stat st {};
  if (::lstat((portDirectory() + "/" + name).c_str(), &st) != 0) return failWith(errno);
  return S_ISLNK(st.st_mode) ? true : failWith(ENOENT);
}

bool SerialPort::openDevice(const std::string& name) {
  if (!plainName(name)) return failWith(ENOENT);
  int error = 0;
  const int fd = openSerialExclusive(portDirectory() + "/" + name, error);
  if (fd < 0) return failWith(error);
  handle_ = fd;
  readIntervalMs_ = readMultiplierMs_ = readTotalMs_ = writeTotalMs_ = 0;
  return true;
}

bool SerialPort::setTimeouts(const SerialTimeouts& t) {
  if (!isOpen()) return failWith(EBADF);
  readIntervalMs_ = t.readIntervalMs;
  readMultiplierMs_ = t.readTotalMultiplierMs;
  readTotalMs_ = t.readTotalConstantMs;
  writeTotalMs_ = t.writeTotalConstantMs;
  return true;
}

}  // namespace vr::platform
