#include "tools/host/link_runner.h"

#include <cctype>
#include <chrono>

#include "platform/serial_port.h"
#include "tools/host/library.h"

namespace vr::host {
namespace {

// The USB serial adapters the link accepts (the same identifier texts it
// matches), for telling the user which ports a scan would try.
constexpr const char* kSupported[] = {"VID_1A86&PID_7523", "VID_0403&PID_6001", "VID_10C4&PID_EA60",
                                      "VID_03EB&PID_6124", "VID_0483&PID_5740"};

bool isComName(const std::string& n) {
  if (n.size() < 4 || (n.compare(0, 3, "COM") != 0)) return false;
  for (std::size_t i = 3; i < n.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return false;
  return true;
}

}  // namespace

std::vector<LinkPort> listLinkPorts() {
  std::vector<LinkPort> ports;
  std::vector<std::string> names;
  if (!platform::listDosDevices(names)) return ports;
  for (const std::string& n : names)
    if (isComName(n)) ports.push_back({n, "", false});
  platform::forEachComPortDevice([&](const platform::ComPortDevice& d) {
    if (!d.hasFriendlyName) return false;
    for (LinkPort& p : ports) {
      if (d.friendlyName.find("(" + p.name + ")") == std::string::npos) continue;
      std::string ids;
      for (char c : d.hardwareIds) ids += c == '\0' ? ' ' : c;
      while (!ids.empty() && ids.back() == ' ') ids.pop_back();
      p.identity = d.friendlyName + (ids.empty() ? "" : ", " + ids);
      for (const char* s : kSupported)
        if (d.hardwareIds.find(s) != std::string::npos) p.supported = true;
    }
    return false;
  });
  return ports;
}

bool LinkRunner::validPort(const std::string& port, std::string& reason) {
  if (port == "auto" || isComName(port)) return true;
  reason = "--link takes auto or COMn (a port name such as COM7), not '" + port + "'";
  return false;
}

bool LinkRunner::start(const std::string& port) {
  stop();
  port_ = port;
  const bool automatic = port == "auto";
  if (automatic) {
    lib_.enableAutoconnect();
  } else {
    lib_.disableAutoconnect();
    lib_.setStandartPort(port.c_str());
  }
  // startMMFtoSerial_Thread returns only after stopMMFtoSerial_Thread.
  finished_.store(false);
  thread_ = std::thread([this] {
    lib_.startMMFtoSerial_Thread();
    finished_.store(true);
  });
  if (automatic) return true;
  // Identification on this thread; the loop stays idle meanwhile.
  return lib_.resumeInterface() == 1;
}

LinkState LinkRunner::poll() const {
  LinkState s;
  s.running = thread_.joinable();
  s.port = port_;
  s.connected = s.running && lib_.isConnected() == 1;
  if (s.connected && !port_.empty()) {
    // With a scan the link does not say which port answered: name it only
    // when a single candidate could have, else list the candidates.
    std::vector<LinkPort> candidates;
    for (const LinkPort& p : listLinkPorts())
      if (port_ == "auto" ? p.supported : p.name == port_) candidates.push_back(p);
    if (candidates.size() == 1) {
      s.identity = candidates[0].name + ": " + candidates[0].identity;
    } else if (!candidates.empty()) {
      s.identity = "one of";
      for (std::size_t i = 0; i < candidates.size(); ++i)
        s.identity += (i ? ", " : " ") + candidates[i].name;
      s.identity += " (the ports with a supported adapter)";
    }
  }
  return s;
}

bool LinkRunner::waitConnected(double seconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (lib_.isConnected() == 1) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return lib_.isConnected() == 1;
}

void LinkRunner::stop() {
  if (!thread_.joinable()) return;
  // stopMMFtoSerial_Thread returns once the loop has finished its pass (a
  // running port scan first finishes its current port); a stop that lands
  // before the new thread has entered startMMFtoSerial_Thread ends that
  // start as soon as it begins, so one call is enough.
  lib_.stopMMFtoSerial_Thread();
  thread_.join();
}

}  // namespace vr::host
