/*
 * Runs child processes with fork and execv; a non-null handle marks a child not yet reaped, and
 * waitProcess clears it.
 */
#include "platform/process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>

namespace vr::platform {

std::string selfExecutablePath() {
  char buf[PATH_MAX] = {};
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool spawnProcess(const std::vector<std::string>& argv, ChildProcess& out) {
  if (argv.empty()) return false;
  // Built before fork, as the child of a threaded process must not allocate.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  out.pid = pid;
  out.handle = reinterpret_cast<void*>(static_cast<intptr_t>(pid));
  // A failed execv still gives true here; waitProcess then returns 127.
  return true;
}

int waitProcess(ChildProcess& child) {
  if (!child.handle) return -1;
  int status = 0;
  pid_t r;
  do r = ::waitpid(static_cast<pid_t>(child.pid), &status, 0);
  while (r < 0 && errno == EINTR);
  // A reaped pid can be reused, so a later killProcess must do nothing.
  child.handle = nullptr;
  if (r < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void killProcess(ChildProcess& child) {
  if (!child.handle) return;
  ::kill(static_cast<pid_t>(child.pid), SIGKILL);
  // Reaps the killed child, which would otherwise stay a zombie.
  waitProcess(child);
}

}  // namespace vr::platform
