#pragma once
// Named events, opened with the right to wait on them (iRacing's
// "Local\IRSDKDataValidEvent"). Win32: OpenEventW(SYNCHRONIZE) /
// CreateEventW. POSIX: named semaphores, the name mapped as for shared
// memory ("Local\x" -> "/Local_x"); the creator unlinks the name on close.
#include <string>

namespace vr::platform {

class NamedEvent {
 public:
  NamedEvent() = default;
  ~NamedEvent();
  NamedEvent(const NamedEvent&) = delete;
  NamedEvent& operator=(const NamedEvent&) = delete;

  // Opens an existing event for waiting. False when it does not exist.
  bool openForWait(const std::string& name);
  // Creates the event (or opens it if it exists): what a game does.
  bool create(const std::string& name);
  void close();

  bool isOpen() const { return handle_ != nullptr; }
  int lastError() const { return error_; }

 private:
  void* handle_ = nullptr;  // HANDLE, or a heap-held record on POSIX
  int error_ = 0;
};

}  // namespace vr::platform
