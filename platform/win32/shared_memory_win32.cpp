/*
 * Holds one named file mapping and at most one view of it. createOrOpen or openExisting gets the
 * mapping, then mapView makes it addressable, and each first drops what it replaces. Failed Win32
 * calls leave their code in error_.
 */
#include "platform/shared_memory.h"

#include <windows.h>

#include <utility>

namespace vr::platform {

namespace {

// The name as UTF-16 on the stack (no allocation on the per-tick probes).
bool wide(std::string_view s, wchar_t (&out)[SharedMemory::kMaxNameLength + 1]) {
  if (s.size() > SharedMemory::kMaxNameLength) return false;
  if (s.empty()) {
    out[0] = L'\0';
    return true;
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), out,
                                    static_cast<int>(SharedMemory::kMaxNameLength));
  if (n <= 0) return false;
  // With an explicit input length the conversion writes no terminator; the array's extra element
  // leaves room for it.
  out[n] = L'\0';
  return true;
}

}  // namespace

bool SharedMemory::createOrOpen(std::string_view name, std::size_t size) {
  close();
  // Widened to 64 bits first, because shifting a 32-bit size_t by 32 is undefined. A size of
  // 0x100000010 gives high 1 and low 16.
  const auto high = static_cast<DWORD>(static_cast<unsigned long long>(size) >> 32);
  const auto low = static_cast<DWORD>(size & 0xffffffffu);
  wchar_t w[kMaxNameLength + 1];
  if (!wide(name, w)) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  HANDLE h = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, high, low, w);
  // An existing name still yields a valid handle, so only the last error tells the cases apart,
  // and it must be read before another call changes it.
  existed_ = GetLastError() == ERROR_ALREADY_EXISTS;
  if (!h) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = h;
  return true;
}

bool SharedMemory::openExisting(std::string_view name, bool writable) {
  close();
  wchar_t w[kMaxNameLength + 1];
  if (!wide(name, w)) {
    error_ = ERROR_FILENAME_EXCED_RANGE;
    return false;
  }
  HANDLE h = OpenFileMappingW(writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, FALSE, w);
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
  void* v = MapViewOfFile(static_cast<HANDLE>(handle_),
                          writable ? FILE_MAP_ALL_ACCESS : FILE_MAP_READ, 0, 0, size);
  if (!v) {
    error_ = static_cast<int>(GetLastError());
    return nullptr;
  }
  // Size 0 maps the whole block, so the length is asked for afterwards. It comes in whole pages: a
  // 1,320-byte block reports 4,096 with 4 KB pages.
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
