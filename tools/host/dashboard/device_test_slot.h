#pragma once
// The dashboard's device test: one host::DeviceTest at a time on a thread
// of its own (it sends a frame every 2 ms, which the sampler's 60 Hz pace
// could not). It first sets the engine's motion system not ready, so the
// game-source loop sends no frames of its own between the test's, and leaves
// it so: after a test the rig stays still until the owner switches the
// motion system on again, rather than jumping into the game's motion.
//
// start() and join() are called on the sampler thread (or the host's main
// thread once the sampler has stopped); stop(), running() and value() from
// any thread.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "tools/host/device_test.h"

namespace vr::dashboard {

class DeviceTestSlot {
 public:
  explicit DeviceTestSlot(const host::Library& lib) : lib_(lib) {}
  ~DeviceTestSlot() {
    stop();
    join();
  }

  // "" when the test started, else why not (one runs already, a bad plan).
  // `page`: the id of the page that started it, whose stream must stay open.
  // `alive` is asked ten times a second on the test's own thread (so it
  // holds even when the sampler stalls): false stops the test.
  std::string start(const host::DeviceTestPlan& plan, const std::string& page,
                    std::function<bool()> alive = {});
  void stop();
  void join();
  bool running() const { return running_.load(); }
  // The value last sent on the test's axis (updated ten times a second).
  double value() const { return value_.load(); }
  // The running or last test's plan (sampler thread).
  const host::DeviceTestPlan& plan() const { return plan_; }
  const std::string& page() const { return page_; }

 private:
  const host::Library& lib_;
  host::DeviceTestPlan plan_;
  std::string page_;
  std::mutex testMutex_;  // test_ is replaced by start() while stop() may run elsewhere
  std::unique_ptr<host::DeviceTest> test_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::atomic<double> value_{0.0};
};

}  // namespace vr::dashboard
