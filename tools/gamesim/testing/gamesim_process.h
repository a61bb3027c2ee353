#pragma once
// For tests: gamesim copied to a private folder under a game's executable
// name and run there as its own process; stopped through its stop file (so
// it removes what it published), or by its pid if it does not end.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/named_process.h"
#include "platform/testing/wait_for.h"

namespace vr::gamesim {

class GameSimProcess : public platform::testing::NamedProcess {
 public:
  // key: gamesim's --game; start: seconds into the scripted flight or lap;
  // extra: more options ("--hold", "--replay", FILE ...).
  GameSimProcess(const std::string& gamesimExe, const std::string& key, const std::string& exeName,
                 double start, const std::vector<std::string>& extra = {})
      : NamedProcess(gamesimExe, exeName), stopFile_(dir() / "stop") {
    const std::filesystem::path ready = dir() / "ready";
    std::vector<std::string> args = {"--game",           key,
                                     "--seconds",        "0",
                                     "--start",          std::to_string(start),
                                     "--quiet",          "--stop-file",
                                     stopFile_.string(), "--ready-file",
                                     ready.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (NamedProcess::start(args))
      platform::testing::waitFor([&] { return std::filesystem::exists(ready); },
                                 std::chrono::seconds(5));
  }
  ~GameSimProcess() { stop(); }

  bool running() const { return started() && listed(); }

  // Asks gamesim to end and waits for it; true when it ended by itself.
  bool stop() {
    if (!started()) return true;
    std::ofstream(stopFile_) << "stop\n";
    if (!waitListed(false, std::chrono::seconds(3))) {
      end();
      return false;
    }
    return exitStatus() == 0;
  }

 private:
  std::filesystem::path stopFile_;
};

}  // namespace vr::gamesim
