#pragma once
// The library's one way to say something on the host's console. Every text
// the engine prints (the port scan's progress, a probe's socket error, a
// mapped block) goes through consoleSay, which writes and flushes it in one
// place: to standard output (Info) or standard error (Error) as before, or,
// once a host has set a sink (setLogCallback), to the sink instead, the
// text unchanged. Called from any library thread (the game-source loop, the
// interface loop, host threads); the texts never allocate, so the 2 ms
// tick may call it.
#include <cstddef>

namespace vr::base {

// The numbers are the host's (VELLORAPID_LOG_INFO, VELLORAPID_LOG_ERROR).
enum class ConsoleLevel : int { Info = 0, Error = 1 };

// A host's sink: one call per text the library would have printed. Calls
// never overlap; they may come from any library thread.
using ConsoleSink = void (*)(int level, const char* text);

// Formats (printf rules) into a bounded buffer on the stack (longer texts
// are cut at 1023 bytes) and hands the text to the sink or the stream.
void consoleSay(ConsoleLevel level, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
// perror()'s line, "what: <the C library's text for errno>\n", at Error.
void consoleSystemError(const char* what);

// Takes effect for every text said after it returns; once it has returned
// the previous sink is never called again (it waits for a call in
// progress on another thread). A sink may itself call it.
void setConsoleSink(ConsoleSink sink);
// With no sink: print (true, the default) or drop the texts.
void setConsoleOutput(bool on);

// For a probe that retries every detection pass: each distinct text is said
// once until reset() (the next detection episode), so an idle engine does
// not repeat "Error connecting to server: Connection refused" three times a
// second. Remembers the last kSlots distinct texts (the first kTextBytes
// bytes of each). Owned and used by one thread.
class SaidOnce {
 public:
  void say(ConsoleLevel level, const char* format, ...)
#if defined(__GNUC__)
      __attribute__((format(printf, 3, 4)))
#endif
      ;
  void systemError(const char* what);
  void reset();

 private:
  static constexpr int kSlots = 4;
  static constexpr std::size_t kTextBytes = 160;
  void sayText(ConsoleLevel level, const char* text);

  char said_[kSlots][kTextBytes] = {};
  int next_ = 0;
};

}  // namespace vr::base
