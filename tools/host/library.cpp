#include "tools/host/library.h"

#include <cstdio>
#include <cstdlib>

#include "platform/process.h"

namespace vr::host {

std::string Library::defaultFileName() { return platform::libraryFileName("vellorapid"); }

int Library::exportCount() {
  int n = 0;
#define VR_HOST_COUNT(name) ++n;
  VR_HOST_EXPORTS(VR_HOST_COUNT)
#undef VR_HOST_COUNT
  return n;
}

namespace {

// A bare name on Linux: LD_LIBRARY_PATH first when it is set, then beside
// the host and in ../lib, then the loader's own search. The run path says
// the same, but the loader applies it only when the call comes from the host
// itself, and a sanitizer's dlopen interceptor is another caller.
bool openAsTheHostLooks(platform::DynamicLibrary& lib, const std::string& fileName) {
  if (platform::libraryFileName("x").ends_with(".dll") || fileName.find('/') != std::string::npos)
    return lib.open(fileName);
  const char* searchPath = std::getenv("LD_LIBRARY_PATH");
  if (searchPath != nullptr && *searchPath != '\0' && lib.open(fileName)) return true;
  const std::string self = platform::selfExecutablePath();
  const std::string folder = self.substr(0, self.rfind('/') + 1);
  if (!folder.empty()) {
    for (const std::string& candidate : {folder + fileName, folder + "../lib/" + fileName}) {
      std::FILE* f = std::fopen(candidate.c_str(), "rb");
      if (f == nullptr) continue;
      std::fclose(f);
      return lib.open(candidate);  // a file that is there but fails says why
    }
  }
  return lib.open(fileName);
}

}  // namespace

bool Library::open(std::string& error, const std::string& fileName) {
  close();
  if (!openAsTheHostLooks(lib_, fileName)) {
    // The loader's own reason first: it tells a missing file from a
    // dependency that is missing or a file of the wrong kind.
    const std::string& why = lib_.lastErrorText();
    error = "cannot load " + fileName + " (error " + std::to_string(lib_.lastError()) +
            (why.empty() ? "" : ": " + why) +
            (platform::libraryFileName("x").ends_with(".dll")
                 ? "; is it beside the program or on the PATH?)"
                 : "; the host looks beside itself, in ../lib and along LD_LIBRARY_PATH)");
    return false;
  }
  Library resolved;
  std::string missing;
#define VR_HOST_RESOLVE(name)                                                    \
  resolved.name = reinterpret_cast<decltype(resolved.name)>(lib_.symbol(#name)); \
  if (!resolved.name) missing += (missing.empty() ? "" : ", ") + std::string(#name);
  VR_HOST_EXPORTS(VR_HOST_RESOLVE)
#undef VR_HOST_RESOLVE
  if (!missing.empty()) {
    error = fileName + " lacks the exports " + missing;
    lib_.close();
    return false;
  }
#define VR_HOST_COPY(name) name = resolved.name;
  VR_HOST_EXPORTS(VR_HOST_COPY)
#undef VR_HOST_COPY
  return true;
}

void Library::close() {
#define VR_HOST_CLEAR(name) name = nullptr;
  VR_HOST_EXPORTS(VR_HOST_CLEAR)
#undef VR_HOST_CLEAR
  lib_.close();
}

}  // namespace vr::host
