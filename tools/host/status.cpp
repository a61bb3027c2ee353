/*
 * Condenses the engine library's exports into one status word and prints it as a line of text.
 * Each poll samples the game id, name and motion values and judges them against what the monitor
 * kept from earlier polls, so the word depends on poll history.
 */
#include "tools/host/status.h"

#include <cstdio>
#include <cstring>

#include "tools/host/library.h"

namespace vr::host {

const char* statusName(StatusWord w) {
  switch (w) {
    case StatusWord::searching: return "searching";
    case StatusWord::connected: return "connected";
    case StatusWord::running: return "running";
    case StatusWord::frozen: return "frozen";
    case StatusWord::dropped: return "dropped";
  }
  return "?";
}

Status StatusMonitor::poll(bool motionReady, Clock::time_point now) {
  Status s;
  s.gameId = lib_.getGameID();
  const bool connected = s.gameId >= 0;
  if (!connected) {
    // Read before the flag is cleared below, so a drop is reported by one poll only.
    s.word = wasConnected_ ? StatusWord::dropped : StatusWord::searching;
    wasConnected_ = false;
    haveValues_ = false;
  } else {
    // getGameName writes at most 21 bytes; the buffer is larger and zeroed.
    char name[64] = {};
    lib_.getGameName(name);
    s.gameName = name;
    wasConnected_ = true;
    if (!motionReady) {
      s.word = StatusWord::connected;
      // Forgetting the values makes the next ready poll store a fresh set and restart the freeze
      // timer.
      haveValues_ = false;
    } else {
      double* v = nullptr;
      int n = 0;
      lib_.getGameData(&v, &n);
      std::array<double, 23> now23{};
      // Entries the library does not supply stay zero, so the comparison covers all 23.
      for (int k = 0; v && k < 23 && k < n; ++k) now23[static_cast<std::size_t>(k)] = v[k];
      // Compared as bytes: a NaN that stays a NaN is no change either.
      if (!haveValues_ || std::memcmp(now23.data(), values_.data(), sizeof values_) != 0) {
        values_ = now23;
        lastChange_ = now;
        haveValues_ = true;
      }
      // With the last change seen at 0 ms, a poll at 499 ms gives running, at 500 ms frozen.
      s.word = now - lastChange_ >= kFrozenAfter ? StatusWord::frozen : StatusWord::running;
      s.tickMs = lib_.getMotionDataTimeFrame();
    }
  }
  s.changed = s.word != last_;
  last_ = s.word;
  return s;
}

std::string formatStatus(const Status& s) {
  char b[160];
  switch (s.word) {
    case StatusWord::searching:
    case StatusWord::dropped: std::snprintf(b, sizeof b, "%-9s", statusName(s.word)); break;
    case StatusWord::connected:
      std::snprintf(b, sizeof b, "%-9s %s (id %d)", statusName(s.word), s.gameName.c_str(),
                    s.gameId);
      break;
    default:
      std::snprintf(b, sizeof b, "%-9s %s (id %d)  tick %.2f ms", statusName(s.word),
                    s.gameName.c_str(), s.gameId, s.tickMs);
  }
  // Trims the column padding: "dropped" was padded to nine characters.
  std::string out = b;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

}  // namespace vr::host
