#include "platform/shared_memory.h"

#include <windows.h>

#include <utility>

namespace vr::platform {

namespace {

std::wstring wide(const std::string& s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n > 0 ? n : 1), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.c_str(), -1, w.data(), n);
  w.resize(w.size() - 1);
  return w;
}

}  // namespace

SharedMemory::~SharedMemory() { close(); }

SharedMemory::SharedMemory(SharedMemory&& o) noexcept { *this = std::move(o); }

SharedMemory& SharedMemory::operator=(SharedMemory&& o) noexcept {
  if (this != &o) {
    close();
    handle_ = std::exchange(o.handle_, nullptr);
    view_ = std::exchange(o.view_, nullptr);
    viewSize_ = std::exchange(o.viewSize_, 0);
    existed_ = o.existed_;
    error_ = o.error_;
  }
  return *this;
}

bool SharedMemory::createOrOpen(const std::string& name, std::size_t size) {
  close();
  const auto high = static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32);
  const auto low = static_cast<DWORD>(size & 0xffffffffu);
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, high, low,
                                wide(name).c_str());
  existed_ = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!h) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = h;
  return true;
}

bool SharedMemory::openExisting(const std::string& name, bool writable) {
  close();
  HANDLE h = OpenFileMappingW(writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, FALSE,
                              wide(name).c_str());
  if (!h) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  existed_ = true;
  handle_ = h;
  return true;
}

void* SharedMemory::mapView(std::size_t size, bool writable) {
  unmap();
  if (!handle_) return nullptr;
  void* v = MapViewOfFile(static_cast<HANDLE>(handle_), writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ,
                          0, 0, size);
  if (!v) {
    error_ = static_cast<int>(GetLastError());
    return nullptr;
  }
  if (size == 0) {
    MEMORY_BASIC_INFORMATION mbi{};
    if (VirtualQuery(v, &mbi, sizeof mbi)) size = mbi.RegionSize;
  }
  view_ = v;
  viewSize_ = size;
  return v;
}

void SharedMemory::unmap() {
  if (view_) UnmapViewOfFile(view_);
  view_ = nullptr;
  viewSize_ = 0;
}

void SharedMemory::close() {
  unmap();
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
  handle_ = nullptr;
}

}  // namespace vr::platform
