#include "platform/loaded_library.h"

#include <dlfcn.h>

namespace vr::platform {

bool libraryIsLoaded(const std::string& fileName) {
  void* h = ::dlopen(fileName.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  ::dlclose(h);  // drop the reference RTLD_NOLOAD just took
  return true;
}

}  // namespace vr::platform
