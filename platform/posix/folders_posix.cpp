#include "platform/folders.h"

#include <sys/stat.h>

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

}  // namespace

bool documentsFolder(std::string& out) {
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

const char* pathSeparator() { return "/"; }

bool makeDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0755) == 0; }

}  // namespace vr::platform
