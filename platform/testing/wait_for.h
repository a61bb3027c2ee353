#pragma once
// For tests that wait on another thread or process: polls `done` every
// 2 ms until it holds or `limit` has passed, and asks once more at the end,
// so a condition that came true during the last pause still counts. Tests
// assert on the result; the limit only bounds a failing run, and is
// generous (10 s) so that a loaded two-core machine never fails a passing one.
#include <chrono>
#include <thread>

namespace vr::platform::testing {

template <class Done>
bool waitFor(Done&& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return static_cast<bool>(done());
}

}  // namespace vr::platform::testing
