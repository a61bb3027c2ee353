#pragma once
// Appends time-stamped diagnostic lines to <Documents>\vellorapid\errorlog.txt.
// Every component that logs owns its own ErrorLog; all of them append to the
// same file, each line written and flushed at once.
#include <ctime>
#include <fstream>
#include <mutex>
#include <string>

namespace vr::base {

class ErrorLog {
 public:
  ErrorLog();
  // The same log under another Documents folder (tests).
  explicit ErrorLog(const std::string& documentsFolder);
  ErrorLog(const ErrorLog&) = delete;
  ErrorLog& operator=(const ErrorLog&) = delete;

  void info(const std::string& message);
  void error(const std::string& message);

  bool isOpen() const { return file_.is_open(); }

  // The text of one line without its line end, for a given local time.
  static std::string formatLine(const char* level, const std::tm& local,
                                const std::string& message);
  // Where the log lives; empty when the Documents folder is unknown.
  static std::string logFolder();
  static std::string logFolder(const std::string& documentsFolder);

 private:
  void write(const char* level, const std::string& message);
  void open(const std::string& folder);

  std::ofstream file_;
  std::mutex mutex_;
};

}  // namespace vr::base
