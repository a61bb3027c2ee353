#pragma once
// Narrow (system code page) text to the UTF-16 the W calls take. Win32
// backend only.
#include <windows.h>

#include <string>
#include <string_view>

namespace vr::platform::win32 {

inline std::wstring wide(std::string_view s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

}  // namespace vr::platform::win32
