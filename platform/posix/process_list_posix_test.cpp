// Linux only: a Windows game under Wine or Proton shows its Windows path as
// argv[0]. A file whose name holds backslashes gives a process whose argv[0]
// ends in such a path, and it is found by the part after the last one.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/process_list.h"

namespace vr::platform {
namespace {

namespace fs = std::filesystem;

TEST(ProcessListPosix, TakesTheBaseNameAfterABackslash) {
  const fs::path dir = fs::temp_directory_path() /
                       ("vr_procw_" + std::to_string(static_cast<long long>(counterNow())));
  fs::create_directories(dir);
  const fs::path exe = dir / "C:\\Games\\DCS World\\bin\\DCS.exe";
  fs::copy_file(fs::path(selfExecutablePath()).parent_path() / VR_IDLE_EXE, exe);
  ChildProcess child;
  ASSERT_TRUE(spawnProcess({exe.string()}, child));
  bool found = false;
  for (int i = 0; i < 500 && !found; ++i) {
    found = processRunning("DCS.exe");
    if (!found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(found);
  EXPECT_FALSE(processRunning("bin\\DCS.exe"));
  killProcess(child);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace vr::platform
