#pragma once
// For tests that drive the game-source loop tick by tick: a microsecond
// counter that moves on with every read and by the length of every sleep,
// so the precise wait's spin ends at once and nothing really sleeps.
#include <chrono>
#include <cstdint>

#include "base/stopwatch.h"

namespace vr::engine::testing {

struct FastClock {
  static inline std::int64_t counter = 0;
  static std::int64_t now() { return counter += 50; }
  static std::int64_t frequency() { return 1000000; }
  static void sleep(std::chrono::nanoseconds d) {
    counter += std::chrono::duration_cast<std::chrono::microseconds>(d).count();
  }
};

inline const base::Clock kFastClock{&FastClock::now, &FastClock::frequency, &FastClock::sleep};

// A UDP game whose port is not open: connected, but its reads never bring
// new data.
inline constexpr int kSilentGame = 5;

}  // namespace vr::engine::testing
