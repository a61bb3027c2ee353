#pragma once
// What the engine is doing, as one word a person can read, from the
// exports alone. Polled by the host's main thread (or the dashboard) a few
// times a second; never blocks.
//
//   searching  no game found yet (or found again after a drop)
//   connected  a game is connected but the motion system is not ready:
//              the engine reads nothing until the host reports it ready
//   running    telemetry arrives and cues are computed
//   frozen     the game is connected and ready, but its values have not
//              changed for half a second (paused game, menu): the rig holds
//   dropped    the game was given up (its telemetry stopped); reported on
//              the first poll after the drop, then searching again
#include <array>
#include <chrono>
#include <string>

namespace vr::host {

struct Library;

enum class StatusWord { searching, connected, running, frozen, dropped };
const char* statusName(StatusWord w);

struct Status {
  StatusWord word = StatusWord::searching;
  int gameId = -1;
  std::string gameName;  // "" while searching
  double tickMs = 0;     // length of the last engine tick; 0 unless running or frozen
  bool changed = false;  // the word differs from the previous poll's
};

class StatusMonitor {
 public:
  using Clock = std::chrono::steady_clock;
  // Values unchanged for this long count as frozen (the engine itself holds
  // the rig after 250 ticks, 0.5 s).
  static constexpr std::chrono::milliseconds kFrozenAfter{500};

  explicit StatusMonitor(const Library& lib) : lib_(lib) {}

  // motionReady: what the host last passed to setMotionsystemready (the
  // engine has no export that reports it).
  Status poll(bool motionReady, Clock::time_point now = Clock::now());

 private:
  const Library& lib_;
  StatusWord last_ = StatusWord::searching;
  bool wasConnected_ = false;
  bool haveValues_ = false;
  std::array<double, 23> values_{};
  Clock::time_point lastChange_{};
};

// One line for a person: "running   X-Plane (id 1)  tick 2.00 ms".
std::string formatStatus(const Status& s);

}  // namespace vr::host
