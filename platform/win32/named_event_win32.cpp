#include "platform/named_event.h"

#include <windows.h>

namespace vr::platform {

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

}  // namespace

NamedEvent::~NamedEvent() { close(); }

bool NamedEvent::openForWait(const std::string& name) {
  close();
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
