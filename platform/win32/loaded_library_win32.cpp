/*
 * Looks a module up in this process without loading it.
 */
#include "platform/loaded_library.h"

#include <windows.h>

namespace vr::platform {

bool libraryIsLoaded(const std::string& fileName) {
  return GetModuleHandleA(fileName.c_str()) != nullptr;
}

}  // namespace vr::platform
