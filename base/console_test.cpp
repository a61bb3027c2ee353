// The console path: a host's sink gets every text unchanged and nothing is
// printed; without a sink the texts reach standard output or standard error,
// or nowhere when the output is off; a retrying probe's texts are said once
// per episode.
#include "base/console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vr::base {
namespace {

std::vector<std::pair<int, std::string>> heard;
void record(int level, const char* text) { heard.emplace_back(level, text); }

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { heard.clear(); }
  void TearDown() override {
    setConsoleSink(nullptr);
    setConsoleOutput(true);
  }
};

TEST_F(ConsoleTest, SinkTakesEveryTextUnchangedAndNothingIsPrinted) {
  setConsoleSink(record);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  consoleSay(ConsoleLevel::Info, "opened..");
  consoleSay(ConsoleLevel::Info, "COM%u ", 7u);
  errno = ECONNREFUSED;
  consoleSystemError("Error connecting to server");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0], std::make_pair(0, std::string("opened..")));
  EXPECT_EQ(heard[1], std::make_pair(0, std::string("COM7 ")));
  EXPECT_EQ(heard[2], std::make_pair(1, "Error connecting to server: " +
                                            std::string(std::strerror(ECONNREFUSED)) + "\n"));
}

TEST_F(ConsoleTest, WithoutSinkInfoGoesToStandardOutputAndErrorsToStandardError) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  consoleSay(ConsoleLevel::Info, "Memory mapped successfully\n");
  consoleSay(ConsoleLevel::Error, "Failed to open log file\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Memory mapped successfully\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Failed to open log file\n");
}

TEST_F(ConsoleTest, OutputOffDropsTheTextsUntilSwitchedOnAgain) {
  setConsoleOutput(false);
  testing::internal::CaptureStdout();
  consoleSay(ConsoleLevel::Info, "dropped\n");
  setConsoleOutput(true);
  consoleSay(ConsoleLevel::Info, "printed\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "printed\n");
  // A sink still hears what the switched-off console would have dropped.
  setConsoleOutput(false);
  setConsoleSink(record);
  consoleSay(ConsoleLevel::Info, "heard\n");
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].second, "heard\n");
}

TEST_F(ConsoleTest, LongTextsAreCutNotOverrun) {
  setConsoleSink(record);
  const std::string longText(5000, 'x');
  consoleSay(ConsoleLevel::Info, "%s", longText.c_str());
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].second, std::string(1023, 'x'));
}

// A sink that replaces itself from inside a call does not deadlock, and the
// next text goes to the new sink.
void replacing(int level, const char* text) {
  record(level, text);
  setConsoleSink(nullptr);
}

TEST_F(ConsoleTest, SinkMaySetTheSinkFromInsideItsCall) {
  setConsoleSink(replacing);
  consoleSay(ConsoleLevel::Info, "first\n");
  testing::internal::CaptureStdout();
  consoleSay(ConsoleLevel::Info, "second\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "second\n");
  ASSERT_EQ(heard.size(), 1u);
}

TEST_F(ConsoleTest, SaidOnceSaysEachDistinctTextOncePerEpisode) {
  setConsoleSink(record);
  SaidOnce notes;
  for (int pass = 0; pass < 5; ++pass) {
    errno = ECONNREFUSED;
    notes.systemError("Error connecting to server");
    notes.say(ConsoleLevel::Info, "bind socket failed with error: %ld\n", 98L);
  }
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].first, 1);
  EXPECT_EQ(heard[1].second, "bind socket failed with error: 98\n");
  // A different failure is news; the same one after a reset is said again.
  notes.say(ConsoleLevel::Info, "bind socket failed with error: %ld\n", 13L);
  EXPECT_EQ(heard.size(), 3u);
  notes.reset();
  errno = ECONNREFUSED;
  notes.systemError("Error connecting to server");
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(heard[3], heard[0]);
}

}  // namespace
}  // namespace vr::base
