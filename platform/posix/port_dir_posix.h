#pragma once
// Where "COMn" lives on Linux: a symbolic link named COMn in the port
// directory, VELLORAPID_PORT_DIR or, unset, /dev/serial/by-name (a udev rule
// such as SYMLINK+="serial/by-name/COM7" creates one for an adapter), and
// the open that both kinds of serial port (numbered and named) share.
#include <cstdint>
#include <string>

namespace vr::platform {

std::string portDirectory();
std::string portPath(std::int32_t n);

// Opens a tty the way Windows opens a COM port: non-blocking, so that the
// open never waits for carrier (reads and writes wait with poll() as the
// time-outs say), and unshared: a second opener, in this process or
// another, is refused (flock, EBUSY), and TIOCEXCL keeps out openers that do
// not take the lock. The descriptor, or -1 with `error` set to the errno.
int openSerialExclusive(const std::string& path, int& error);

}  // namespace vr::platform
