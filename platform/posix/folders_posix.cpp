#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace vr::platform {

namespace {

// XDG_DOCUMENTS_DIR="$HOME/Documents" in ~/.config/user-dirs.dirs
bool fromUserDirs(const std::string& home, std::string& out) {
  const char* cfg = std::getenv("XDG_CONFIG_HOME");
  std::string file = (cfg && *cfg ? std::string(cfg) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string v = line.substr(key.size());
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') v = v.substr(1, v.size() - 2);
    if (v.compare(0, 5, "$HOME") == 0) v = home + v.substr(5);
    if (v.empty() || v[0] != '/') return false;
    out = v;
    return true;
  }
  return false;
}

// Creates every missing folder of an absolute path, private to the user
// (0700), as xdg-user-dirs would; folders that exist are left as they are.
// A fresh machine (or a container) often has no Documents folder, and
// without it the log folder cannot be made and nothing is ever logged.
void makeFolderPath(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string prefix = path.substr(0, slash);
    if (!prefix.empty() && ::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
    if (slash == std::string::npos) return;
  }
}

bool locateDocuments(std::string& out) {
  if (const char* d = std::getenv("XDG_DOCUMENTS_DIR"); d && *d) {
    out = d;
    return true;
  }
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  if (fromUserDirs(home, out)) return true;
  out = std::string(home) + "/Documents";
  return true;
}

}  // namespace

bool documentsFolder(std::string& out) {
  if (!locateDocuments(out)) return false;
  if (!out.empty() && out[0] == '/') makeFolderPath(out);
  return true;
}

const char* pathSeparator() { return "/"; }

bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

}  // namespace vr::platform
