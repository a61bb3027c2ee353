// The process list finds a process by its exact executable name: a copy of
// an idle helper started under a game's name, ended by its pid.
#include "platform/process_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/process.h"

namespace vr::platform {
namespace {

namespace fs = std::filesystem;

bool waitListed(const std::string& name, bool wanted) {
  for (int i = 0; i < 500; ++i) {
    if (processRunning(name) == wanted) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(ProcessList, FindsExactlyTheExecutableNameAndForgetsAnEndedProcess) {
  const fs::path dir = fs::temp_directory_path() /
                       ("vr_proc_" + std::to_string(static_cast<long long>(counterNow())));
  fs::create_directories(dir);
  const fs::path exe = dir / "X-Plane.exe";
  fs::copy_file(fs::path(selfExecutablePath()).parent_path() / VR_IDLE_EXE, exe);
  ASSERT_FALSE(processRunning("X-Plane.exe")) << "a game of that name runs already";
  ChildProcess child;
  ASSERT_TRUE(spawnProcess({exe.string()}, child));
  EXPECT_TRUE(waitListed("X-Plane.exe", true));
  for (const char* other :
       {"x-plane.exe", "X-PLANE.EXE", "X-Plane", "X-Plane.ex", "-Plane.exe", "X-Plane.exe ", ""})
    EXPECT_FALSE(processRunning(other)) << '"' << other << '"';
  killProcess(child);
  EXPECT_TRUE(waitListed("X-Plane.exe", false));
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace vr::platform
