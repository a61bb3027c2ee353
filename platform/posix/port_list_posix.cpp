// COM port listing and USB identity on Linux, over the port directory of
// links (see port_dir_posix.h).
#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/posix/port_dir_posix.h"
#include "platform/serial_port.h"

namespace vr::platform {

std::string portDirectory() {
  const char* dir = std::getenv("VELLORAPID_PORT_DIR");
  return dir && *dir ? std::string(dir) : std::string("/dev/serial/by-name");
}

std::string portPath(std::int32_t n) { return portDirectory() + "/COM" + std::to_string(n); }

namespace {

std::vector<std::string> linkNames(const std::string& dir, bool& ok) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  ok = d != nullptr;
  if (!d) {
    setSerialLastError(static_cast<std::uint32_t>(errno));
    return names;
  }
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    struct stat st {};
    if (::lstat((dir + "/" + name).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) names.push_back(name);
  }
  ::closedir(d);
  return names;
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// USB\VID_xxxx&PID_xxxx of the USB device above a tty, from sysfs; empty
// for a tty that is no USB device (a pty, a built-in UART).
std::string sysfsHardwareId(const std::string& ttyPath) {
  char real[PATH_MAX];
  if (!::realpath(ttyPath.c_str(), real)) return {};
  std::string tty = real;
  tty = tty.substr(tty.rfind('/') + 1);
  // VELLORAPID_SYSFS_ROOT stands in for /sys in tests.
  const char* root = std::getenv("VELLORAPID_SYSFS_ROOT");
  const std::string sys = root && *root ? root : "/sys";
  char dev[PATH_MAX];
  if (!::realpath((sys + "/class/tty/" + tty + "/device").c_str(), dev)) return {};
  for (std::string dir = dev; dir.size() > 4; dir = dir.substr(0, dir.rfind('/'))) {
    std::string vid, pid;
    if (readFile(dir + "/idVendor", vid) && readFile(dir + "/idProduct", pid)) {
      auto hex4 = [](std::string s) {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
        for (char& c : s) c = static_cast<char>(c >= 'a' && c <= 'f' ? c - 32 : c);
        return s;
      };
      const std::string id = "VID_" + hex4(vid) + "&PID_" + hex4(pid);
      std::string ids = "USB\\" + id;
      ids.push_back('\0');
      ids.push_back('\0');
      return ids;
    }
  }
  return {};
}

}  // namespace

bool listDosDevices(std::vector<std::string>& names) {
  bool ok = false;
  names = linkNames(portDirectory(), ok);
  return ok;
}

bool visitComPortDevices(ComPortVisitFn visit, void* context) {
  const std::string dir = portDirectory();
  bool ok = false;
  const std::vector<std::string> names = linkNames(dir, ok);
  if (!ok) return false;
  for (const std::string& name : names) {
    const std::string link = dir + "/" + name;
    struct stat st {};
    if (::stat(link.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;  // not present
    char real[PATH_MAX];
    if (!::realpath(link.c_str(), real)) continue;
    std::string tty = real;
    tty = tty.substr(tty.rfind('/') + 1);
    ComPortDevice device;
    device.hasFriendlyName = true;
    device.friendlyName = tty + " (" + name + ")";
    // A file "COMn.id" beside the link gives the port its hardware ids, one
    // per line; this is how a pty gets a USB identity in tests.
    std::string ids;
    if (readFile(link + ".id", ids)) {
      for (char& c : ids)
        if (c == '\n' || c == '\r') c = '\0';
      ids.push_back('\0');
    } else {
      ids = sysfsHardwareId(link);
    }
    if (ids.size() > 1024) ids.resize(1024);
    device.hasHardwareIds = !ids.empty();
    device.hardwareIds = ids;
    if (visit(device, context)) break;
  }
  return true;
}

}  // namespace vr::platform
