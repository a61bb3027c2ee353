// Serial ports on Linux. Settings go through termios2 (TCGETS2/TCSETS2 with
// BOTHER) so that 250000 baud, which has no Bxxx constant, works on USB
// adapters and on ptys alike; <termios.h> is not included because its
// struct termios clashes with the kernel's.
#include "platform/serial_port.h"

#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/port_dir_posix.h"

namespace vr::platform {

namespace {

thread_local std::uint32_t tlsSerialError = 0;

bool fail() {
  tlsSerialError = static_cast<std::uint32_t>(errno);
  return false;
}

bool failWith(int code) {
  tlsSerialError = static_cast<std::uint32_t>(code);
  return false;
}

std::int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

}  // namespace

std::uint32_t serialLastError() { return tlsSerialError; }
void setSerialLastError(std::uint32_t code) { tlsSerialError = code; }

SerialPort::~SerialPort() { close(); }

bool SerialPort::deviceExists(std::int32_t n) {
  struct stat st {};
  if (::stat(portPath(n).c_str(), &st) != 0) return fail();
  if (!S_ISCHR(st.st_mode)) return failWith(ENOTTY);
  return true;
}

int openSerialExclusive(const std::string& path, int& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    error = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return -1;
  }
  (void)::ioctl(fd, TIOCEXCL);
  return fd;
}

bool SerialPort::open(std::int32_t n) {
  int error = 0;
  const int fd = openSerialExclusive(portPath(n), error);
  if (fd < 0) return failWith(error);
  handle_ = fd;
  readIntervalMs_ = readMultiplierMs_ = readTotalMs_ = writeTotalMs_ = 0;
  return true;
}

void SerialPort::close() {
  if (!isOpen()) return;
  ::close(static_cast<int>(handle_));
  handle_ = kInvalid;
}

bool SerialPort::configureLine(const SerialLineSettings& s) {
  const int fd = static_cast<int>(handle_);
  struct termios2 t {};
  if (::ioctl(fd, TCGETS2, &t) != 0) {
    fail();
    close();
    return false;
  }
  // A Windows port is always binary: no line editing, echo or newline
  // translation. A pty starts in cooked mode, which would echo our frames
  // back and turn 0x0D into 0x0A, so raw mode is part of opening it.
  t.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL);
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  t.c_cflag &=
      ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CSTOPB);
  t.c_cflag |= BOTHER | (BOTHER << IBSHIFT) | CREAD | CLOCAL;
  t.c_ispeed = s.baudRate;
  t.c_ospeed = s.baudRate;
  switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
  }
  if (s.parity) t.c_cflag |= s.oddParity ? PARENB | PARODD : PARENB;
  if (s.twoStopBits) t.c_cflag |= CSTOPB;
  if (!s.flowControl) {
    t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  }
  if (::ioctl(fd, TCSETS2, &t) != 0) {
    fail();
    close();
    return false;
  }
  return true;
}

bool SerialPort::modemStatus(std::uint32_t& status) {
  int bits = 0;
  if (!isOpen()) return failWith(EBADF);
  if (::ioctl(static_cast<int>(handle_), TIOCMGET, &bits) != 0) return fail();
  status = static_cast<std::uint32_t>(bits);
  return true;
}

bool SerialPort::clearErrors(std::uint32_t& waitingBytes, std::uint32_t* unsentBytes) {
  if (!isOpen()) return failWith(EBADF);
  const int fd = static_cast<int>(handle_);
  // An unplugged adapter, or a pty whose other end has closed, hangs up the
  // line for good; report it here as Windows fails ClearCommError on a
  // device that has gone.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return fail();
  int n = 0;
  if (::ioctl(fd, FIONREAD, &n) != 0) return fail();
  if (n == 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) return failWith(EIO);
  waitingBytes = static_cast<std::uint32_t>(n < 0 ? 0 : n);
  if (unsentBytes) {
    int out = 0;
    if (::ioctl(fd, TIOCOUTQ, &out) != 0) return fail();
    *unsentBytes = static_cast<std::uint32_t>(out < 0 ? 0 : out);
  }
  return true;
}

bool SerialPort::setTotalTimeouts(std::uint32_t readTotalMs, std::uint32_t writeTotalMs) {
  if (!isOpen()) return failWith(EBADF);
  readTotalMs_ = readTotalMs;
  writeTotalMs_ = writeTotalMs;
  return true;
}

// Linux tty buffers have a fixed size; nothing to set, but a closed port
// fails as SetupComm would.
bool SerialPort::setBufferSizes(std::uint32_t, std::uint32_t) {
  if (!isOpen()) return failWith(EBADF);
  return true;
}

bool SerialPort::write(const std::uint8_t* bytes, std::size_t count, std::size_t& written) {
  written = 0;
  if (!isOpen()) return failWith(EBADF);
  const int fd = static_cast<int>(handle_);
  const std::int64_t deadline = writeTotalMs_ ? nowMs() + writeTotalMs_ : -1;
  while (written < count) {
    const ssize_t n = ::write(fd, bytes + written, count - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return fail();
    int wait = -1;
    if (deadline >= 0) {
      const std::int64_t left = deadline - nowMs();
      if (left <= 0) return true;  // time-out: WriteFile succeeds short
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, wait) < 0 && errno != EINTR) return fail();
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) return failWith(EIO);
  }
  return true;
}

bool SerialPort::read(std::uint8_t* buffer, std::size_t count, std::size_t& got) {
  got = 0;
  if (!isOpen()) return failWith(EBADF);
  const int fd = static_cast<int>(handle_);
  // COMMTIMEOUTS semantics: interval MAXDWORD with zero totals returns at
  // once with what is there; otherwise wait up to multiplier x count +
  // constant for all bytes (all zero: wait without limit).
  const bool immediate =
      readIntervalMs_ == kMaxDword && readMultiplierMs_ == 0 && readTotalMs_ == 0;
  const std::uint64_t total = static_cast<std::uint64_t>(readMultiplierMs_) * count + readTotalMs_;
  const std::int64_t deadline = total ? nowMs() + static_cast<std::int64_t>(total) : -1;
  while (got < count) {
    const ssize_t n = ::read(fd, buffer + got, count - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return fail();
    // Nothing to read. A line that has hung up (adapter unplugged, pty peer
    // gone) would poll "ready" for ever: report it as the failure it is.
    pollfd now{fd, POLLIN, 0};
    if (::poll(&now, 1, 0) < 0 && errno != EINTR) return fail();
    if (now.revents & (POLLHUP | POLLERR | POLLNVAL)) return failWith(EIO);
    if (immediate) return true;
    int wait = -1;
    if (deadline >= 0) {
      const std::int64_t left = deadline - nowMs();
      if (left <= 0) return true;  // time-out: ReadFile succeeds short
      wait = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, wait) < 0 && errno != EINTR) return fail();
  }
  return true;
}

bool SerialPort::purgeInput() {
  if (!isOpen()) return failWith(EBADF);
  if (::ioctl(static_cast<int>(handle_), TCFLSH, TCIFLUSH) != 0) return fail();
  return true;
}

}  // namespace vr::platform
