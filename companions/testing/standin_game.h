#pragma once
// For the plug-in tests: one of our stand-in games, run as its own process
// under the game's executable name (detection looks for that name) with
// the plug-in DLL beside this test, paced through flag files in its
// private folder: the stand-in writes one when it reaches a stage and
// waits for the test's before it goes on.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/testing/named_process.h"

namespace vr::companions::testing {

class StandInGame : public platform::testing::NamedProcess {
 public:
  // program: the stand-in beside this test; its arguments are the
  // plug-in's path, then `args`, then the folder of the flag files.
  StandInGame(const std::string& program, const std::string& exeName, const std::string& plugin,
              const std::vector<std::string>& args = {})
      : NamedProcess(program, exeName) {
    namespace fs = std::filesystem;
    std::vector<std::string> argv = {
        (fs::path(platform::selfExecutablePath()).parent_path() / plugin).string()};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(dir().string());
    start(argv);
  }
  // The stand-in reached stage `name` (within 20 s).
  bool waitFlag(const char* name) {
    return platform::testing::waitFor([&] { return std::filesystem::exists(dir() / name); },
                                      std::chrono::seconds(20));
  }
  // Lets the stand-in go on past the stage it waits at.
  void say(const char* name) { std::ofstream(dir() / name) << name << "\n"; }
  // Waits for the stand-in to end; its exit status (-1: it did not end).
  int finish() {
    if (!waitListed(false, std::chrono::seconds(10))) return -1;
    return exitStatus();
  }
};

}  // namespace vr::companions::testing
