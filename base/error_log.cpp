/*
 * Both constructors settle on a folder and hand it to open(), except that the default one stops
 * early when no Documents folder is known. A failed open is reported on the console and leaves
 * file_ closed. info() and error() differ only in the level text they give write(), which tests
 * file_ on each call and so complains once per lost line.
 */
#include "base/error_log.h"

#include <chrono>

#include "base/console.h"
#include "platform/clock.h"
#include "platform/folders.h"

namespace vr::base {

namespace {

std::tm localNow() {
  return platform::localTime(
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

}  // namespace

std::string ErrorLog::logFolder(const std::string& documentsFolder) {
  return documentsFolder + platform::pathSeparator() + "vellorapid";
}

std::string ErrorLog::logFolder() {
  std::string docs;
  if (!platform::documentsFolder(docs)) return {};
  return logFolder(docs);
}

ErrorLog::ErrorLog() {
  const std::string folder = logFolder();
  // Passing an empty folder on would make open() build a path that begins with the separator.
  if (folder.empty()) {
    consoleSay(ConsoleLevel::Error, "Failed to retrieve the Documents path\n");
    return;
  }
  open(folder);
}

ErrorLog::ErrorLog(const std::string& documentsFolder) { open(logFolder(documentsFolder)); }

void ErrorLog::open(const std::string& folder) {
  (void)platform::makeDirectory(folder);  // exists already, or cannot be made: the open decides
  // Lines end in CR LF on every platform. Binary mode with an explicit CR LF
  // writes exactly the bytes a Windows text-mode stream would.
  file_.open(folder + platform::pathSeparator() + "errorlog.txt",
             std::ios::out | std::ios::app | std::ios::binary);
  if (!file_.is_open()) consoleSay(ConsoleLevel::Error, "Failed to open log file\n");
}

std::string ErrorLog::formatLine(const char* level, const std::tm& local,
                                 const std::string& message) {
  // A four-digit year gives 19 characters plus the terminator, which fits in 32.
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(level) + " [" + stamp + "] " + message;
}

void ErrorLog::info(const std::string& message) { write("[INFO]", message); }

void ErrorLog::error(const std::string& message) { write("[ERROR]", message); }

void ErrorLog::write(const char* level, const std::string& message) {
  // Serialises threads sharing this object. The time is read under the lock too, so lines follow
  // the order of their clock readings.
  std::lock_guard<std::mutex> lock(mutex_);
  if (!file_.is_open()) {
    consoleSay(ConsoleLevel::Error, "Log failed: Unable to write to log file.\n");
    return;
  }
  file_ << formatLine(level, localNow(), message) << "\r\n";
  file_.flush();
}

}  // namespace vr::base
