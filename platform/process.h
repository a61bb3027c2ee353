#pragma once
// Child processes, for tests and tools that play a peer (a second reader of
// a block, a game of a given executable name).
#include <string>
#include <vector>

namespace vr::platform {

// Full path of the running executable.
std::string selfExecutablePath();

struct ChildProcess {
  void* handle = nullptr;  // HANDLE, or the pid on POSIX
  long pid = 0;
};

// Starts argv[0] with the given arguments; false if it cannot be started.
bool spawnProcess(const std::vector<std::string>& argv, ChildProcess& out);
// Waits for the child and returns its exit code (-1 on failure).
int waitProcess(ChildProcess& child);
// Ends a child we started, by its id, and reaps it.
void killProcess(ChildProcess& child);

// Spawns and waits: the child's exit code, -1 if it could not run.
int runProcess(const std::vector<std::string>& argv);

}  // namespace vr::platform
