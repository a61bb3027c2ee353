/*
 * Runs one device test at a time on its own thread. start() checks the plan and launches it; the
 * thread clears running_ as it ends but stays joinable until join().
 */
#include "tools/host/dashboard/device_test_slot.h"

#include "tools/host/library.h"

namespace vr::dashboard {

std::string DeviceTestSlot::start(const host::DeviceTestPlan& plan, const std::string& page,
                                  std::function<bool()> alive) {
  if (running_) return "a device test is running: stop it first";
  const std::string why = host::checkPlan(plan);
  if (!why.empty()) return why;
  if (plan.limitMin >= plan.limitMax)
    return "axis " + std::to_string(plan.axis) +
           " has no rig limits (min must be below max): set them first";
  // The previous thread has finished its test but may still be joinable, and assigning over a
  // joinable std::thread ends the process.
  join();
  plan_ = plan;
  page_ = page;
  value_ = 0.0;
  {
    std::lock_guard<std::mutex> lock(testMutex_);
    test_ = std::make_unique<host::DeviceTest>(lib_, plan_);
  }
  // Set before the thread exists, so that a test that ends at once cannot have its false
  // overwritten by this true.
  running_ = true;
  lib_.setMotionsystemready(0);
  thread_ = std::thread([this, alive = std::move(alive)] {
    test_->run([this, &alive](double, double v) {
      value_ = v;
      if (alive && !alive()) test_->stop();
    });
    value_ = 0.0;
    running_ = false;
  });
  return "";
}

void DeviceTestSlot::stop() {
  std::lock_guard<std::mutex> lock(testMutex_);
  if (test_) test_->stop();
}

void DeviceTestSlot::join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace vr::dashboard
