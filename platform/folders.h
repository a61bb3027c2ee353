#pragma once
#include <string>

namespace vr::platform {

// The user's current Documents folder in its narrow form, without a trailing
// separator. Win32: SHGetFolderPathA(CSIDL_PERSONAL, SHGFP_TYPE_CURRENT).
// POSIX: $XDG_DOCUMENTS_DIR, then the XDG user-dirs file, then $HOME/Documents;
// a missing folder there is created (with missing parents, mode 0700), as
// Windows always has one.
bool documentsFolder(std::string& out);

// Path separator of this platform's file paths ("\\" on Windows, "/" here).
const char* pathSeparator();

// Creates one directory; false if it exists already or cannot be made.
bool makeDirectory(const std::string& path);

}  // namespace vr::platform
