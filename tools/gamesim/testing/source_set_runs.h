#pragma once
// For the tests that play gamesim to the real game-source set: detection
// and reading driven as the game-source loop drives them, for a while.
#include <chrono>
#include <thread>

#include "sources/game_source_set.h"
#include "sources/gran_turismo_reader.h"

namespace vr::gamesim {

// The console the engine looks for only at the address a host gave: while
// this lives, gamesim's stand-in console on loopback is that address.
struct ConsoleAddress {
  explicit ConsoleAddress(bool console)
      : set(console && sources::setGranTurismoAddress("127.0.0.1")) {}
  ~ConsoleAddress() {
    if (set) sources::granTurismoAddress().store(0);
  }
  ConsoleAddress(const ConsoleAddress&) = delete;
  ConsoleAddress& operator=(const ConsoleAddress&) = delete;
  const bool set;
};

// Detection passes until one finds a game; false after `seconds`.
inline bool detectWithin(sources::GameSourceSet& set, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end)
    if (set.detectGame()) return true;
  return false;
}

// Reads as the game-source loop does, one call per 2 ms, for `seconds`;
// the number of calls that took new data.
inline int readFor(sources::GameSourceSet& set, double seconds) {
  int fresh = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (set.readGameData()) ++fresh;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return fresh;
}

}  // namespace vr::gamesim
