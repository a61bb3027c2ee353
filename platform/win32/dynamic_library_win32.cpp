/*
 * Loads a DLL by name, looks up its symbols and frees it again, with one handle per object. A
 * failed load keeps the system's error number and message.
 */
#include "platform/dynamic_library.h"

#include <windows.h>

namespace vr::platform {

std::string libraryFileName(std::string_view stem) { return std::string(stem) + ".dll"; }

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open(const std::string& fileName) {
  // The earlier library goes first, so after a failed open none is loaded and symbol returns null.
  close();
  HMODULE m = LoadLibraryA(fileName.c_str());
  if (!m) {
    // Read before FormatMessageA, which can overwrite the thread's last error.
    error_ = static_cast<int>(GetLastError());
    char text[256] = {};
    const DWORD n =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(error_), 0, text, sizeof text, nullptr);
    errorText_.assign(text, n);
    // System messages usually end in a line break, which would split a log line.
    while (!errorText_.empty() &&
           (errorText_.back() == '\n' || errorText_.back() == '\r' || errorText_.back() == ' '))
      errorText_.pop_back();
    return false;
  }
  handle_ = m;
  error_ = 0;
  errorText_.clear();
  return true;
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  // FARPROC to void*: both are plain code addresses on x64.
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void DynamicLibrary::close() {
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
  handle_ = nullptr;
}

}  // namespace vr::platform
