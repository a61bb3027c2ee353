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
// A page sends a heartbeat every 250 ms; a device test stops when its page
// missed four.
inline constexpr std::chrono::milliseconds kHeartbeatTimeout{1000};

struct Dashboard::Impl {
  Impl(const host::Library& lib, DashboardOptions options);

  Routes routes();
  std::string frame();
  void watchdog();
  // The page's stream is open and its heartbeat came within the timeout
  // (counted from `since` before its first). Any thread.
  bool pageAlive(const std::string& page, std::chrono::steady_clock::time_point since) const;

  const host::Library& lib;
  DashboardOptions options;
  std::string token;
  host::StatusMonitor status;
  DeviceTestSlot test;
  Sampler sampler;
  std::unique_ptr<HttpServer> server;
  // When the running device test started (sampler thread only).
  std::chrono::steady_clock::time_point testStarted{};

  // Sampler thread only:
  EditorModel model;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point droppedAt{};
  std::chrono::steady_clock::time_point linkPolled{};
  nlohmann::json link = {{"enabled", false}};
};

}  // namespace vr::dashboard
