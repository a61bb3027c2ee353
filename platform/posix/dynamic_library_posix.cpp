#include "platform/dynamic_library.h"

#include <dlfcn.h>

namespace vr::platform {

std::string libraryFileName(std::string_view stem) { return "lib" + std::string(stem) + ".so"; }

DynamicLibrary::~DynamicLibrary() { close(); }

bool DynamicLibrary::open(const std::string& fileName) {
  close();
  // RTLD_LOCAL keeps the library's symbols out of the global scope, so two
  // libraries exporting the same names (a test double and a real client)
  // never resolve into each other.
  void* h = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    error_ = 1;
    const char* why = ::dlerror();
    errorText_ = why ? why : "";
    return false;
  }
  handle_ = h;
  error_ = 0;
  errorText_.clear();
  return true;
}

void* DynamicLibrary::symbol(const char* name) const {
  if (!handle_) return nullptr;
  return ::dlsym(handle_, name);
}

void DynamicLibrary::close() {
  if (handle_) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace vr::platform
