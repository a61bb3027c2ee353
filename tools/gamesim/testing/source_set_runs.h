#pragma once
// For the tests that play gamesim to the real game-source set: detection
// and reading driven as the game-source loop drives them, for a while.
#include <chrono>
#include <thread>

#include "sources/game_source_set.h"

namespace vr::gamesim {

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
