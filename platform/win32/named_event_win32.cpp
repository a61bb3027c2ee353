/*
 * Holds one handle to a named event, either opened or created; both calls drop the earlier handle
 * first.
 */
#include "platform/named_event.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace vr::platform {

using win32::wide;

NamedEvent::~NamedEvent() { close(); }

bool NamedEvent::openForWait(const std::string& name) {
  close();
  // SYNCHRONIZE permits waiting only, not setting the event.
  HANDLE h = OpenEventW(SYNCHRONIZE, FALSE, wide(name).c_str());
  if (!h) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = h;
  return true;
}

bool NamedEvent::create(const std::string& name) {
  close();
  // Manual reset, initially unset: once set, it stays so for every waiter.
  HANDLE h = CreateEventW(nullptr, TRUE, FALSE, wide(name).c_str());
  if (!h) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = h;
  return true;
}

void NamedEvent::close() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace vr::platform
