#include "platform/dynamic_library.h"

#include <windows.h>

namespace vr::platform {

std::string libraryFileName(std::string_view stem) { return std::string(stem) + ".dll"; }

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open(const std::string& fileName) {
  close();
  HMODULE m = LoadLibraryA(fileName.c_str());
  if (!m) {
    error_ = static_cast<int>(GetLastError());
    return false;
  }
  handle_ = m;
  error_ = 0;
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
