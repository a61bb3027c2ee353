#pragma once
// Text files the tools read that a person names on the command line (a
// profile, a recording): refused unless they are regular files within a
// size bound and free of NUL bytes, so a directory, a device such as
// /dev/zero or a binary file gets one clear "FILE: reason" instead of an
// endless read or a text cut at the NUL. Called at start-up, never on the
// 2 ms tick.
#include <cstdint>
#include <istream>
#include <string>

namespace vr::base {

// The most a profile file may be: a full profile is a few kilobytes.
inline constexpr std::uintmax_t kProfileMaxBytes = 1u << 20;
// The most a recording may be: what --record writes in a day, 500 rows a
// second, each row at most the tick, the game id and 64 floats written
// shortest (at most 15 characters with their comma).
inline constexpr std::uintmax_t kRecordingRowMaxBytes = 20 + 5 + 64 * 15 + 1;
inline constexpr std::uintmax_t kRecordingMaxBytes = 86400ull * 500 * kRecordingRowMaxBytes;

// "" when `path` is a regular file of at most `maxBytes`, else
// "PATH: reason"; `what` names the bound in the reason ("1 MB, the most a
// profile may be").
std::string checkTextFile(const std::string& path, std::uintmax_t maxBytes,
                          const std::string& what);

// Reads the whole file after checkTextFile; false with "PATH: reason" when
// it fails the checks, cannot be read, grows past the bound while read, or
// holds a NUL byte.
bool readTextFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what,
                  std::string& text, std::string& error);

// Line by line from a stream the caller opened after checkTextFile: at
// most `maxBytes` in all, and a line with a NUL byte is an error. Returns
// false at the end or on an error (then `error` is set, "PATH: reason").
class BoundedLines {
 public:
  BoundedLines(std::istream& in, std::string path, std::uintmax_t maxBytes, std::string what)
      : in_(in), path_(std::move(path)), max_(maxBytes), what_(std::move(what)) {}
  bool next(std::string& line, std::string& error);
  int lineNumber() const { return line_; }

 private:
  std::istream& in_;
  std::string path_;
  std::uintmax_t max_;
  std::string what_;
  std::uintmax_t read_ = 0;
  int line_ = 0;
};

}  // namespace vr::base
