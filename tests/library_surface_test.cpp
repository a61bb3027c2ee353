// What a host asks the library about itself, through the shipped library
// loaded by name: its version, why a filter string was refused (per
// thread), and where its console texts go.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "include/vellorapid.h"
#include "platform/dynamic_library.h"
#include "platform/testing/wait_for.h"

namespace vr {
namespace {

using platform::testing::waitFor;

// The exports this test calls, resolved by name as a host does.
struct Surface {
  // The function pointers below point into this library, so it has to stay loaded for as long as
  // they are called.
  platform::DynamicLibrary lib;
  // The pointer types come from the header's declarations. decltype does not evaluate its operand,
  // so naming an export here does not link the test against it, and a changed signature in the
  // header changes the type used for the call.
  decltype(&::getVellorapidVersion) version = nullptr;
  decltype(&::setcheckFilterstring) setFilter = nullptr;
  decltype(&::getFilterError) filterError = nullptr;
  decltype(&::setLogCallback) setLogCallback = nullptr;
  decltype(&::setConsoleOutput) setConsoleOutput = nullptr;
  decltype(&::startGamesource_Thread) start = nullptr;
  decltype(&::stopGamesource_Thread) stop = nullptr;

  // Returns false when the library does not load or when a name is left without an address.
  // Pointers resolved before that keep their values, so a false result means none of them should
  // be used.
  bool open() {
    if (!lib.open(platform::libraryFileName("vellorapid"))) return false;
    const auto get = [&](auto& f, const char* name) {
      // f is a reference to one of the members, so the reference is stripped from its type to get
      // the pointer type to cast to.
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(lib.symbol(name));
    };
    get(version, "getVellorapidVersion");
    get(setFilter, "setcheckFilterstring");
    get(filterError, "getFilterError");
    get(setLogCallback, "setLogCallback");
    get(setConsoleOutput, "setConsoleOutput");
    get(start, "startGamesource_Thread");
    get(stop, "stopGamesource_Thread");
    // One null pointer is enough to fail, even when the other exports were found.
    return version && setFilter && filterError && setLogCallback && setConsoleOutput && start &&
           stop;
  }
};

class LibrarySurface : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() makes gtest skip the test body, so no test calls through a null
  // pointer.
  void SetUp() override { ASSERT_TRUE(s.open()) << "the library or one of its exports is missing"; }
  Surface s;
};

TEST_F(LibrarySurface, VersionIsTheHeadersAsMajorMinorPatch) {
  const std::string v = s.version();
  EXPECT_EQ(v, VELLORAPID_VERSION);
  EXPECT_EQ(v, std::to_string(VELLORAPID_VERSION_MAJOR) + "." +
                   std::to_string(VELLORAPID_VERSION_MINOR) + "." +
                   std::to_string(VELLORAPID_VERSION_PATCH));
  // regex_match must match the whole text, so a suffix after the patch number, as in 1.2.3-rc,
  // would fail.
  EXPECT_TRUE(std::regex_match(v, std::regex("[0-9]+\\.[0-9]+\\.[0-9]+"))) << v;
  // This compares the two pointers, not the characters: both calls must return the same address.
  EXPECT_EQ(s.version(), s.version()) << "the same static text every time";
}

// Each refused text names where the parser stopped and what it expected;
// an accepted one clears the reason.
TEST_F(LibrarySurface, FilterErrorNamesThePlaceAndWhatWasExpected) {
  // Positions in the reasons count from 1: in GAIN(VALUE) the closing parenthesis is character 11,
  // where a ';' was expected. The reasons are compared in full, so rewording a message or adding a
  // keyword to the list means changing this table too. Profile 2 and axis 23 are the first values
  // past their ranges, and their reasons name no character.
  struct Case {
    int profile, axis;
    const char* text;
    const char* reason;
  } cases[] = {
      {0, 0, "GAIN(EMALP(VALUE;10)", "at character 11: expected ')' closing this '('"},
      {0, 0, "FOO(VALUE;2)",
       "at character 1: unknown keyword 'FOO': expected one of VALUE, EMALP, EMAHP, MUL, "
       "GAIN, LOGISTIC, CROP, ROLLOVER, REMAP, NOISE, BITSCALE, BITSCALESIGNED, SINUS, ABS, "
       "SETVALUE, ADD, SPIKE, EDYNLP, LDYNLP"},
      {0, 0, "GAIN( VALUE;2)",
       "at character 6: unexpected white space: only the whole text may have white space around "
       "it"},
      {0, 0, "GAIN(VALUE)",
       "at character 11: expected ';' and parameter 1 of GAIN (it takes 1 number after its inner "
       "expression, each after a ';')"},
      {0, 0, "CROP(VALUE;-1;x)",
       "at character 15: expected a number (digits with ',' or '.' as the decimal point, or 0x "
       "and hex digits) as parameter 2 of CROP (it takes 2 numbers after its inner expression, "
       "each after a ';'), found 'x'"},
      {0, 0, "EMALP(VALUE;0,5)",
       "at character 1: the parameter of EMALP (a sample count) must be 1 or more"},
      {0, 0, "ABS(VALUE;1)",
       "at character 10: ABS takes no parameter: expected ')' after its inner expression"},
      {0, 0, "REMAP(VALUE;1;1;0;5)",
       "at character 1: the input range of REMAP is empty: its first two parameters must differ"},
      {0, 0, "value", "at character 1: expected VALUE in capitals, found 'value'"},
      {0, 0, "",
       "at character 1: expected a filter expression such as GAIN(VALUE;2), found nothing"},
      {0, 0, "GAIN()",
       "at character 6: expected ';' and parameter 1 of GAIN (it takes 1 number after its inner "
       "expression, each after a ';')"},
      {0, 0, "GAIN(;2)",
       "at character 6: expected an inner expression (VALUE at the core) inside the parentheses"},
      {0, 0, "VALUE)", "at character 6: ')' without a '(' before it"},
      {2, 0, "VALUE", "no such profile: 0 (AIR) or 1 (GROUND)"},
      {0, 23, "VALUE", "no such axis: 0 to 22"},
      {0, 0, nullptr, "no filter text (a null pointer)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(null)");
    EXPECT_EQ(s.setFilter(c.profile, c.axis, c.text), 0);
    EXPECT_STREQ(s.filterError(), c.reason);
  }
  // Runs straight after a refusal, so an empty reason shows that acceptance cleared the previous
  // one.
  EXPECT_EQ(s.setFilter(0, 0, "GAIN(EMALP(VALUE;10);2)"), 1);
  EXPECT_STREQ(s.filterError(), "");
}

// This thread is refused first, so a reason shared between threads would show up in the new
// thread's first read. The two threads use texts with different reasons, which makes an overwrite
// visible in either direction.
TEST_F(LibrarySurface, FilterErrorIsTheCallingThreadsOwn) {
  ASSERT_EQ(s.setFilter(0, 1, "FOO(VALUE)"), 0);
  std::string other;
  std::string otherAfterItsOwn;
  std::thread t([&] {
    other = s.filterError();
    s.setFilter(0, 1, "GAIN(VALUE)");
    otherAfterItsOwn = s.filterError();
  });
  t.join();
  EXPECT_EQ(other, "") << "a thread that made no call has no reason";
  // rfind(prefix, 0) looks at position 0 only, so comparing it with 0 means "starts with".
  EXPECT_EQ(otherAfterItsOwn.rfind("at character 11: expected ';'", 0), 0u) << otherAfterItsOwn;
  EXPECT_EQ(std::string(s.filterError()).rfind("at character 1: unknown keyword 'FOO'", 0), 0u)
      << "this thread's reason is untouched by the other's";
  EXPECT_EQ(s.setFilter(0, 1, "VALUE"), 1);
}

// The callback gets no user pointer, so what it hears is kept at namespace scope. The lock lets
// lines arrive on another thread while the test polls refusals().
std::mutex heardMutex;
std::vector<std::pair<int, std::string>> heard;
// Stores a copy of the line, so nothing depends on the pointer after the callback returns.
void keep(int level, const char* line) {
  std::lock_guard lock(heardMutex);
  heard.emplace_back(level, line);
}
// Counts only error lines that begin with the connection text and end with a newline; other lines
// in heard do not disturb the exact counts. The prefix check comes before back(), which must not
// be called on an empty string.
int refusals() {
  std::lock_guard lock(heardMutex);
  int n = 0;
  for (const auto& [level, line] : heard)
    n += level == VELLORAPID_LOG_ERROR && line.rfind("Error connecting to server: ", 0) == 0 &&
         line.back() == '\n';
  return n;
}

// The idle loop probes NoLimits 2's server, where nothing listens: its
// perror-style line goes to the callback, not to the console, once per
// detection episode, and again after the loop starts over. (How the texts
// are printed without a callback, and the once-per-episode count over
// several passes, are the console's and the detection's own tests.)
TEST_F(LibrarySurface, ConsoleTextsGoToTheCallbackInsteadOfTheConsole) {
  // Emptied before keep() is installed, and both captures begin before the loop starts, so its
  // first line is already covered.
  heard.clear();
  s.setLogCallback(keep);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  s.start();
  const bool first = waitFor([] { return refusals() >= 1; }, std::chrono::seconds(20));
  s.stop();
  // The wait accepts one or more lines; this count after stop() is what catches a repeat within
  // the episode.
  EXPECT_EQ(refusals(), 1) << "said once in the first episode";
  s.start();
  // heard is not cleared between the runs, so the second episode brings the total to 2.
  const bool second = waitFor([] { return refusals() >= 2; }, std::chrono::seconds(20));
  s.stop();
  s.setLogCallback(nullptr);
  // Both captures end before the remaining checks, so gtest's messages for those still reach the
  // console.
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  // The waits are checked only here, so a timeout still passes through stop() and the removal of
  // the callback.
  EXPECT_TRUE(first && second) << refusals() << " refusals heard";
  EXPECT_EQ(refusals(), 2);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace vr
