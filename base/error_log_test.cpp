#include "base/error_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace vr::base {
namespace {

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test gets a Documents folder of its own inside the scratch one the
// harness points the real Documents folder at, so the engine's other logs
// (other tests run beside this one) never meet it; it starts without the
// log folder.
class ErrorLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string docs;
    ASSERT_TRUE(platform::documentsFolder(docs));
    documents = (fs::path(docs) /
                 ("errorlog_test_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                    .string();
    fs::remove_all(documents);
    fs::create_directories(documents);
    folder = ErrorLog::logFolder(documents);
  }
  void TearDown() override { fs::remove_all(documents); }
  fs::path file() const { return fs::path(folder) / "errorlog.txt"; }
  std::string documents;
  std::string folder;
};

TEST(ErrorLogFormat, LineAtAFixedLocalTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 0;
  t.tm_mday = 10;
  t.tm_hour = 8;
  t.tm_min = 30;
  t.tm_sec = 35;
  EXPECT_EQ(ErrorLog::formatLine("[INFO]", t, "abc"), "[INFO] [2026-01-10 08:30:35] abc");
  EXPECT_EQ(ErrorLog::formatLine("[ERROR]", t, ""), "[ERROR] [2026-01-10 08:30:35] ");
}

TEST_F(ErrorLogTest, CreatesTheFolderAndASecondLogAppends) {
  {
    ErrorLog first(documents);
    EXPECT_TRUE(first.isOpen());
    first.info("abc");
  }
  ErrorLog second(documents);
  second.error("def");
  const std::string text = readAll(file());
  // [INFO] [YYYY-MM-DD HH:MM:SS] abc CR LF, then the error line.
  ASSERT_EQ(text.size(), 8u + 19 + 2 + 3 + 2 + 9 + 19 + 2 + 3 + 2);
  EXPECT_EQ(text.substr(0, 8), "[INFO] [");
  EXPECT_EQ(text.substr(27, 7), "] abc\r\n");
  EXPECT_EQ(text.substr(34, 9), "[ERROR] [");
  EXPECT_EQ(text.substr(62), "] def\r\n");
  EXPECT_EQ(text[8 + 4], '-');
  EXPECT_EQ(text[8 + 13], ':');
}

TEST_F(ErrorLogTest, KeepsWhatIsThere) {
  fs::create_directories(folder);
  { std::ofstream(file(), std::ios::binary) << "old\r\n"; }
  ErrorLog log(documents);
  log.info("new");
  const std::string text = readAll(file());
  EXPECT_EQ(text.substr(0, 5), "old\r\n");
  EXPECT_EQ(text.substr(text.size() - 5), "new\r\n");
}

TEST_F(ErrorLogTest, UnopenableLogReportsEveryWriteOnStandardError) {
  // A plain file where the folder should be: the open fails even as root.
  { std::ofstream(folder) << "x"; }
  ::testing::internal::CaptureStderr();
  ErrorLog log(documents);
  log.info("abc");
  log.error("def");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(log.isOpen());
  EXPECT_EQ(err,
            "Failed to open log file\n"
            "Log failed: Unable to write to log file.\n"
            "Log failed: Unable to write to log file.\n");
}

}  // namespace
}  // namespace vr::base
