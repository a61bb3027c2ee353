#pragma once
// Is a process of a given executable name running? Used by game detection,
// on the game-source thread, a few times per detection pass.
// Win32: a Toolhelp32 process snapshot, the entry's szExeFile compared as
// wide text, exactly and case-sensitively.
// Linux: every /proc/<pid>/cmdline, the base name of argv[0] after the last
// '/' or '\', so a Windows game under Wine or Proton (whose argv[0] is its
// Windows path) matches by its .exe name too.
#include <string>

namespace vr::platform {

bool processRunning(const std::string& exeName);

}  // namespace vr::platform
