#include "base/console.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

namespace vr::base {

namespace {

constexpr std::size_t kTextLimit = 1024;

struct Console {
  // Recursive: a sink may set another sink, or say something, from inside a
  // call without deadlocking its own thread.
  std::recursive_mutex mutex;
  ConsoleSink sink = nullptr;
  bool output = true;
};

// Never destroyed: a thread still saying something while the process exits
// (the exit stop joins the loop from a static destructor) finds it intact.
// Built in static storage rather than on the heap, so that a library
// unloaded at exit leaves no allocation behind that nothing points to.
Console& console() {
  alignas(Console) static unsigned char storage[sizeof(Console)];
  static Console* c = new (storage) Console;
  return *c;
}

void deliver(ConsoleLevel level, const char* text) {
  Console& c = console();
  std::lock_guard lock(c.mutex);
  if (c.sink != nullptr) {
    c.sink(static_cast<int>(level), text);
    return;
  }
  if (!c.output) return;
  std::FILE* stream = level == ConsoleLevel::Error ? stderr : stdout;
  std::fputs(text, stream);
  std::fflush(stream);
}

void format(char (&buffer)[kTextLimit], const char* fmt, std::va_list args) {
  const int n = std::vsnprintf(buffer, sizeof buffer, fmt, args);
  if (n < 0) buffer[0] = '\0';
}

}  // namespace

void consoleSay(ConsoleLevel level, const char* fmt, ...) {
  char text[kTextLimit];
  std::va_list args;
  va_start(args, fmt);
  format(text, fmt, args);
  va_end(args);
  deliver(level, text);
}

void consoleSystemError(const char* what) {
  const int code = errno;  // before anything else can change it
  consoleSay(ConsoleLevel::Error, "%s: %s\n", what, std::strerror(code));
}

void setConsoleSink(ConsoleSink sink) {
  Console& c = console();
  std::lock_guard lock(c.mutex);
  c.sink = sink;
}

void setConsoleOutput(bool on) {
  Console& c = console();
  std::lock_guard lock(c.mutex);
  c.output = on;
}

void SaidOnce::say(ConsoleLevel level, const char* fmt, ...) {
  char text[kTextLimit];
  std::va_list args;
  va_start(args, fmt);
  format(text, fmt, args);
  va_end(args);
  sayText(level, text);
}

void SaidOnce::systemError(const char* what) {
  const int code = errno;
  say(ConsoleLevel::Error, "%s: %s\n", what, std::strerror(code));
}

void SaidOnce::sayText(ConsoleLevel level, const char* text) {
  for (const auto& said : said_)
    if (std::strncmp(said, text, kTextBytes - 1) == 0) return;
  std::strncpy(said_[next_], text, kTextBytes - 1);
  said_[next_][kTextBytes - 1] = '\0';
  next_ = (next_ + 1) % kSlots;
  deliver(level, text);
}

void SaidOnce::reset() {
  for (auto& said : said_) said[0] = '\0';
  next_ = 0;
}

}  // namespace vr::base
