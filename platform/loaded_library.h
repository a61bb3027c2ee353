#pragma once
#include <string>

namespace vr::platform {

// The library of this file name is mapped into the process right now
// (GetModuleHandleA / dlopen with RTLD_NOLOAD). Used to check unloading.
bool libraryIsLoaded(const std::string& fileName);

}  // namespace vr::platform
