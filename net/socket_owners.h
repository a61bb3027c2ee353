#pragma once
// Owners of the socket library's start-up and of one socket, so that every
// way out of a network thread's set-up or loop releases what it took, in the
// order Winsock wants: the socket is closed before the library is released
// (declare the library owner first). On POSIX both library calls are no-ops.
#include <utility>

#include "platform/socket.h"

namespace vr::net {

// One WSAStartup, paired with one WSACleanup when it succeeded.
class SocketLibrary {
 public:
  SocketLibrary() : result_(platform::socketLibraryStart()) {}
  ~SocketLibrary() {
    if (result_ == 0) (void)platform::socketLibraryRelease();
  }
  SocketLibrary(const SocketLibrary&) = delete;
  SocketLibrary& operator=(const SocketLibrary&) = delete;

  bool started() const { return result_ == 0; }
  // 0, or the error WSAStartup returned.
  int result() const { return result_; }

 private:
  int result_;
};

// A socket handle, closed by the destructor (or by close()).
class OwnedSocket {
 public:
  OwnedSocket() = default;
  explicit OwnedSocket(platform::SocketHandle handle) : handle_(handle) {}
  ~OwnedSocket() { close(); }
  OwnedSocket(OwnedSocket&& other) noexcept
      : handle_(std::exchange(other.handle_, platform::kInvalidSocket)) {}
  OwnedSocket& operator=(OwnedSocket&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = std::exchange(other.handle_, platform::kInvalidSocket);
    }
    return *this;
  }
  OwnedSocket(const OwnedSocket&) = delete;
  OwnedSocket& operator=(const OwnedSocket&) = delete;

  bool valid() const { return handle_ != platform::kInvalidSocket; }
  platform::SocketHandle get() const { return handle_; }
  void close() {
    if (valid()) (void)platform::closeSocket(std::exchange(handle_, platform::kInvalidSocket));
  }

 private:
  platform::SocketHandle handle_ = platform::kInvalidSocket;
};

}  // namespace vr::net
