#include "platform/process_list.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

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

bool processRunning(const std::string& exeName) {
  const std::wstring wanted = wide(exeName);
  if (wanted.empty()) return false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  bool found = false;
  // Exact, case-sensitive compare including the terminator: "x-plane.exe"
  // is not "X-Plane.exe".
  for (BOOL ok = Process32FirstW(snap, &entry); ok && !found; ok = Process32NextW(snap, &entry))
    found = std::wcscmp(entry.szExeFile, wanted.c_str()) == 0;
  CloseHandle(snap);
  return found;
}

}  // namespace vr::platform
