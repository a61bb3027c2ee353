#pragma once
// The live dashboard of the reference host (host --serve): a local web page
// that shows what the engine does while a game runs and lets the rig owner
// tune the profiles and test each axis.
//
// Threads: the host's main thread constructs, starts and stops it; the
// sampler thread (sampler.h) is the only one that reads or sets engine
// state; the HTTP workers only parse, check and queue; a device test runs on
// a thread of its own (it paces frames every 2 ms).
#include <memory>
#include <string>
#include <vector>

#include "tools/host/dashboard/guards.h"
#include "tools/host/profile_file.h"

namespace vr::host {
struct Library;
class LinkRunner;
}  // namespace vr::host

namespace vr::dashboard {

struct DashboardOptions {
  ServeAddress address;
  std::string profileName;                 // the profile file the host applied, "" if none
  host::ProfileSettings applied;           // what it applied (the editor starts from it)
  bool ready = false;                      // what the host passed to setMotionsystemready
  const host::LinkRunner* link = nullptr;  // null when the host runs no link
};

class Dashboard {
 public:
  Dashboard(const host::Library& lib, DashboardOptions options);
  ~Dashboard();
  Dashboard(const Dashboard&) = delete;
  Dashboard& operator=(const Dashboard&) = delete;

  // Binds the address and starts serving; false with a reason (also in a
  // host built without the dashboard).
  bool start(std::string& error);
  // The URLs to open, with this run's token: one per bound address.
  std::vector<std::string> urls() const;
  // Ends a running device test (its fade-out included), then the server
  // and the sampler. Called before the host stops the engine.
  void stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace vr::dashboard
