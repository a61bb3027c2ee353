#pragma once
// Inside the dashboard: the state the sampler thread owns and the pieces it
// drives. Only the dashboard's own sources include this.
#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/host/dashboard/dashboard.h"
#include "tools/host/dashboard/device_test_slot.h"
#include "tools/host/dashboard/editor_model.h"
#include "tools/host/dashboard/http_server.h"
#include "tools/host/dashboard/sampler.h"
#include "tools/host/status.h"

namespace vr::dashboard {

// How often the sampler reads the engine and every page gets a frame.
inline constexpr double kFramesPerSecond = 60.0;

struct Dashboard::Impl {
  Impl(const host::Library& lib, DashboardOptions options);

  Routes routes();
  std::string frame();
  void watchdog();

  const host::Library& lib;
  DashboardOptions options;
  std::string token;
  host::StatusMonitor status;
  DeviceTestSlot test;
  Sampler sampler;
  std::unique_ptr<HttpServer> server;

  // Sampler thread only:
  EditorModel model;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point droppedAt{};
  std::chrono::steady_clock::time_point linkPolled{};
  nlohmann::json link = {{"enabled", false}};
};

}  // namespace vr::dashboard
