/*
 * Looks for a running process by executable name, walking a toolhelp snapshot until the first
 * match. The answer is false as well when the name is empty or can't be converted, or when the
 * snapshot fails.
 */
#include "platform/process_list.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cwchar>

#include "platform/win32/wide_text.h"

namespace vr::platform {

using win32::wide;

bool processRunning(const std::string& exeName) {
  const std::wstring wanted = wide(exeName);
  if (wanted.empty()) return false;
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry;
  // Process32FirstW fails unless dwSize is filled in first.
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
