#pragma once
// A shared library loaded at run time, and the addresses of its exports.
// Win32: LoadLibraryA / GetProcAddress / FreeLibrary, so "SimConnect.dll" is
// found the way Windows finds any DLL (the executable's folder first).
// POSIX: dlopen(RTLD_NOW | RTLD_LOCAL) / dlsym / dlclose; a bare file name is
// searched along LD_LIBRARY_PATH, the caller's run path and the system
// library folders.
#include <string>
#include <string_view>

namespace vr::platform {

// The file name a library called `stem` has on this system:
// "SimConnect" -> "SimConnect.dll" (Win32), "libSimConnect.so" (POSIX).
std::string libraryFileName(std::string_view stem);

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Loads the library; an earlier one held by this object is released first.
  // False when the file is missing or cannot be loaded.
  bool open(const std::string& fileName);
  // Address of an exported symbol, null when absent or nothing is loaded.
  void* symbol(const char* name) const;
  void close();
  // Forgets the library without unloading it: for a process-lifetime
  // binding torn down while our own library unloads, where unloading
  // another one is not safe (Windows forbids FreeLibrary there).
  void abandon() { handle_ = nullptr; }

  bool isOpen() const { return handle_ != nullptr; }
  // GetLastError() of the failed load (Win32); 1 on POSIX, where dlerror()
  // gives text only.
  int lastError() const { return error_; }
  // The loader's own words for the failed load: dlerror() (a missing file,
  // a missing dependency, a wrong architecture) or the system's message for
  // the Win32 code; empty after a load that worked.
  const std::string& lastErrorText() const { return errorText_; }

 private:
  void* handle_ = nullptr;  // HMODULE, or the dlopen handle
  int error_ = 0;
  std::string errorText_;
};

}  // namespace vr::platform
