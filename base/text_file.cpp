/*
 * Checks a path's type and size before opening it, then counts the bytes again while reading,
 * since the file can grow in between. Refusals travel as text, and an empty string means none.
 * readTextFile relies on that to tell the end of the file from an error, as next returns false for
 * both.
 */
#include "base/text_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

namespace vr::base {

std::string checkTextFile(const std::string& path, std::uintmax_t maxBytes,
                          const std::string& what) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (ec || !fs::exists(st)) return path + ": cannot read the file";
  if (fs::is_directory(st)) return path + ": not a regular file (a directory)";
  // A device, a pipe or a socket has no end a bound could be checked against.
  if (!fs::is_regular_file(st)) return path + ": not a regular file";
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return path + ": cannot read the file";
  if (size > maxBytes)
    return path + ": too large (" + std::to_string(size) + " bytes; at most " + what + ")";
  return "";
}

bool BoundedLines::next(std::string& line, std::string& error) {
  if (!std::getline(in_, line)) return false;
  ++line_;
  // Counts one byte for each newline, even when the last line has none, hence the extra one below:
  // with a bound of 10, an unterminated 10-byte line counts 11 and passes.
  read_ += line.size() + 1;
  if (read_ > max_ + 1) {
    error = path_ + ": too large (grew past " + what_ + " while read)";
    return false;
  }
  if (line.find('\0') != std::string::npos) {
    error = path_ + ": holds a NUL byte (line " + std::to_string(line_) + "): not a text file";
    return false;
  }
  return true;
}

bool readTextFile(const std::string& path, std::uintmax_t maxBytes, const std::string& what,
                  std::string& text, std::string& error) {
  error = checkTextFile(path, maxBytes, what);
  if (!error.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  text.clear();
  BoundedLines lines(in, path, maxBytes, what);
  std::string line;
  bool first = true;
  while (lines.next(line, error)) {
    // Newlines go only between lines, so a final one is dropped.
    if (!first) text += '\n';
    text += line;
    first = false;
  }
  if (!error.empty()) return false;
  // getline also stops on a stream failure, which leaves error empty.
  if (in.bad()) {
    error = path + ": cannot read the file";
    return false;
  }
  return true;
}

}  // namespace vr::base
