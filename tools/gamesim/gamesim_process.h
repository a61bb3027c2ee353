#pragma once
// For tests: gamesim copied to a private folder under a game's executable
// name and run there as its own process; stopped through its stop file (so
// it removes what it published), or by its pid if it does not end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/process_list.h"

namespace vr::gamesim {

class GameSimProcess {
 public:
  // key: gamesim's --game; start: seconds into the scripted flight or lap;
  // extra: more options ("--hold", "--replay", FILE ...).
  GameSimProcess(const std::string& gamesimExe, const std::string& key, const std::string& exeName,
                 double start, const std::vector<std::string>& extra = {})
      : exe_(exeName) {
    namespace fs = std::filesystem;
    const fs::path self = platform::selfExecutablePath();
    dir_ = fs::temp_directory_path() /
           ("vr_gamesim_" + std::to_string(static_cast<long long>(platform::counterNow())));
    fs::create_directories(dir_);
    const fs::path exe = dir_ / exeName;
    fs::copy_file(self.parent_path() / gamesimExe, exe, fs::copy_options::overwrite_existing);
    stopFile_ = dir_ / "stop";
    const fs::path ready = dir_ / "ready";
    std::vector<std::string> argv = {exe.string(), "--game", key, "--seconds", "0", "--start",
                                     std::to_string(start), "--quiet", "--stop-file",
                                     stopFile_.string(), "--ready-file", ready.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    started_ = platform::spawnProcess(argv, child_);
    for (int i = 0; started_ && i < 500 && !fs::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ~GameSimProcess() {
    stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  GameSimProcess(const GameSimProcess&) = delete;
  GameSimProcess& operator=(const GameSimProcess&) = delete;

  bool running() const { return started_ && platform::processRunning(exe_); }
  // Its private folder (removed with it).
  const std::filesystem::path& dir() const { return dir_; }

  // Asks gamesim to end and waits for it; true when it ended by itself.
  bool stop() {
    if (!started_) return true;
    started_ = false;
    std::ofstream(stopFile_) << "stop\n";
    for (int i = 0; i < 300 && platform::processRunning(exe_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (platform::processRunning(exe_)) {
      platform::killProcess(child_);
      return false;
    }
    return platform::waitProcess(child_) == 0;
  }

 private:
  std::string exe_;
  std::filesystem::path dir_;
  std::filesystem::path stopFile_;
  platform::ChildProcess child_;
  bool started_ = false;
};

}  // namespace vr::gamesim
