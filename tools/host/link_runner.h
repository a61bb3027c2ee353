#pragma once
// The controller link run by the host: startMMFtoSerial_Thread does not
// return while the link runs, so it gets a thread of its own here, and
// stop() ends it with stopMMFtoSerial_Thread from the caller's thread and
// joins it.
//
// Two ways to find the controller:
//   "auto"  the link's own scan over every COM port with a supported USB
//           serial adapter (autoconnect on);
//   "COMn"  only that port: it is made the standard port, autoconnect is
//           switched off and resumeInterface identifies the controller on
//           the calling thread (up to three tries, about 1.5 s).
// All members are called from one host thread (start, poll, stop); the
// link thread only runs the export.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace vr::host {

struct Library;

struct LinkPort {
  std::string name;        // "COM7"
  std::string identity;    // friendly name and hardware identifiers, "" when unknown
  bool supported = false;  // a USB serial adapter the link accepts
};

// The COM ports the system lists, with their USB identity.
std::vector<LinkPort> listLinkPorts();

struct LinkState {
  bool running = false;    // the link thread runs
  bool connected = false;  // isConnected: a controller was identified
  std::string port;        // the port asked for ("auto" or "COMn")
  std::string identity;    // of the identified port when known
};

class LinkRunner {
 public:
  explicit LinkRunner(const Library& lib) : lib_(lib) {}
  ~LinkRunner() { stop(); }
  LinkRunner(const LinkRunner&) = delete;
  LinkRunner& operator=(const LinkRunner&) = delete;

  // "auto" or "COMn" (n a whole number): false with a reason otherwise.
  static bool validPort(const std::string& port, std::string& reason);

  // Starts the link thread. For a named port, also identifies it; false
  // when that port did not answer (the link keeps running; poll again).
  bool start(const std::string& port);
  LinkState poll() const;
  // Waits up to `seconds` for isConnected.
  bool waitConnected(double seconds) const;
  void stop();

 private:
  const Library& lib_;
  std::thread thread_;
  std::atomic<bool> finished_{true};
  std::string port_;
};

}  // namespace vr::host
