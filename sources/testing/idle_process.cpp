// Stands in for a game's process in the detection tests: copied to the
// game's executable name, started, and ended by its pid when the test is
// done. Exits by itself after 30 s so that a crashed test leaves
// nothing running for long.
#include <chrono>
#include <thread>

int main() {
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 0;
}
