#include "platform/process_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cstring>

namespace vr::platform {

namespace {

bool allDigits(const char* s) {
  if (!*s) return false;
  for (; *s; ++s)
    if (!std::isdigit(static_cast<unsigned char>(*s))) return false;
  return true;
}

// argv[0] of a process: the first NUL-terminated field of its cmdline.
// Kernel threads have an empty cmdline and never match.
bool argv0BaseIs(const char* pid, const std::string& wanted) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%s/cmdline", pid);
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';  // argv[0] ends at the first NUL, or here if it was cut
  const char* arg0 = buf;
  const char* base = arg0;
  // Either slash: Wine and Proton show the game's Windows path here.
  for (const char* p = arg0; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return wanted == base;
}

}  // namespace

bool processRunning(const std::string& exeName) {
  if (exeName.empty()) return false;
  DIR* proc = ::opendir("/proc");
  if (!proc) return false;
  bool found = false;
  while (!found) {
    dirent* e = ::readdir(proc);
    if (!e) break;
    if (allDigits(e->d_name)) found = argv0BaseIs(e->d_name, exeName);
  }
  ::closedir(proc);
  return found;
}

}  // namespace vr::platform
