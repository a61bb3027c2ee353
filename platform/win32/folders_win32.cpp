/*
 * Finds the user's documents folder and creates directories through the ANSI calls.
 */
#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

namespace vr::platform {

bool documentsFolder(std::string& out) {
  char path[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path)))
    return false;
  out = path;
  return true;
}

const char* pathSeparator() { return "\\"; }

// An existing directory also gives false; missing parents are not created.
bool makeDirectory(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

}  // namespace vr::platform
