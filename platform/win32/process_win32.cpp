/*
 * Starts child processes, waits for them and kills them, with the process handle carried in
 * ChildProcess. spawnProcess fills it in, and waitProcess closes and clears it, so a second wait
 * returns -1 and a second kill does nothing.
 */
#include "platform/process.h"

#include <windows.h>

namespace vr::platform {

namespace {

// Quotes one argument the way the C runtime's command-line parser reads it.
std::string quote(const std::string& a) {
  if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
  std::string q = "\"";
  std::size_t backslashes = 0;
  for (char c : a) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are special only in front of a quote: one backslash before a quote becomes
    // three, while those in C:\dir stay single.
    if (c == '"')
      q.append(backslashes * 2 + 1, '\\');
    else
      q.append(backslashes, '\\');
    backslashes = 0;
    q += c;
  }
  // The closing quote follows these, so they are doubled; otherwise a trailing backslash would
  // escape it.
  q.append(backslashes * 2, '\\');
  return q + "\"";
}

}  // namespace

std::string selfExecutablePath() {
  char buf[MAX_PATH * 4] = {};
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  return std::string(buf, n);
}

bool spawnProcess(const std::vector<std::string>& argv, ChildProcess& out) {
  if (argv.empty()) return false;
  std::string cmd;
  for (const auto& a : argv) cmd += (cmd.empty() ? "" : " ") + quote(a);
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(argv[0].c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &si, &pi))
    return false;
  // Closing the thread handle doesn't stop the child; only the process handle is kept.
  CloseHandle(pi.hThread);
  out.handle = pi.hProcess;
  out.pid = static_cast<long>(pi.dwProcessId);
  return true;
}

int waitProcess(ChildProcess& child) {
  if (!child.handle) return -1;
  WaitForSingleObject(static_cast<HANDLE>(child.handle), INFINITE);
  DWORD code = static_cast<DWORD>(-1);
  GetExitCodeProcess(static_cast<HANDLE>(child.handle), &code);
  CloseHandle(static_cast<HANDLE>(child.handle));
  child.handle = nullptr;
  return static_cast<int>(code);
}

void killProcess(ChildProcess& child) {
  if (!child.handle) return;
  TerminateProcess(static_cast<HANDLE>(child.handle), 1);
  // The wait also closes and clears the handle.
  waitProcess(child);
}

}  // namespace vr::platform
