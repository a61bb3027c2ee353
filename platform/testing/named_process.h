#pragma once
// For tests that need a game's process: a program of this build copied into
// a private folder under the game's executable name (detection looks for
// that name) and run from there. Ended by its pid, never by name; the folder
// goes with the object.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/process_list.h"
#include "platform/testing/wait_for.h"

namespace vr::platform::testing {

class NamedProcess {
 public:
  // program: a file beside this test executable; exeName: the name the
  // copy is listed under. Nothing runs until start().
  NamedProcess(const std::string& program, const std::string& exeName) : name_(exeName) {
    namespace fs = std::filesystem;
    const fs::path self = selfExecutablePath();
    dir_ = fs::temp_directory_path() /
           ("vr_game_" + std::to_string(static_cast<long long>(counterNow())));
    fs::create_directories(dir_);
    exe_ = dir_ / exeName;
    fs::copy_file(self.parent_path() / program, exe_, fs::copy_options::overwrite_existing);
  }
  ~NamedProcess() {
    end();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;

  // Runs the copy with `args` after its path; true when it started.
  bool start(const std::vector<std::string>& args = {}) {
    std::vector<std::string> argv = {exe_.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    started_ = spawnProcess(argv, child_);
    return started_;
  }
  bool started() const { return started_; }
  bool listed() const { return processRunning(name_); }
  // A process is listed under its name only once it has started (after
  // exec natively, after Wine has loaded it), and unlisted a little after
  // it ended.
  bool waitListed(bool wanted, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    return waitFor([&] { return listed() == wanted; }, limit);
  }
  // Ends it by its pid if it still runs and waits until it is unlisted.
  void end() {
    if (started_) killProcess(child_);
    started_ = false;
    waitListed(false);
  }
  // For a process that ended by itself: its exit status.
  int exitStatus() {
    started_ = false;
    return waitProcess(child_);
  }
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::string name_;
  std::filesystem::path dir_;
  std::filesystem::path exe_;
  ChildProcess child_;
  bool started_ = false;
};

}  // namespace vr::platform::testing
