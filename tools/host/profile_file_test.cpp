// Profile files: the example rig profile reads clean, every kind of bad
// line is named by file and line, save reads back the same settings, and
// apply hands everything to the engine with refused filters reported.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/host/library.h"
#include "tools/host/profile_file.h"

namespace vr::host {
namespace {

// Needs the source tree at run time, since VR_HOST_SOURCE_DIR locates the shipped profiles.
// Changing the settings in rig6dof.profile can fail this test even when the parser is untouched.
TEST(ProfileFile, ExampleSixAxisProfileReadsClean) {
  ProfileErrors errors;
  const ProfileSettings s = readProfileFile(VR_HOST_SOURCE_DIR "/rig6dof.profile", errors);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.lines.front());
  ASSERT_TRUE(s.ready.has_value());
  EXPECT_TRUE(*s.ready);
  // Six rig lines here and a limit found for each of the six axes below together mean that each
  // axis is set exactly once. A second line for an axis would still parse and override the first,
  // but it would fail this count.
  EXPECT_EQ(s.rig.size(), 6u);
  for (int axis = 0; axis < 6; ++axis) EXPECT_TRUE(s.rigLimit(axis).has_value()) << axis;
  EXPECT_FALSE(s.filters.empty());
  // A separate error list, so that a failure message here can only quote demo.profile. That file
  // is only required to parse; its settings are not looked at.
  ProfileErrors demo;
  readProfileFile(VR_HOST_SOURCE_DIR "/demo.profile", demo);
  EXPECT_TRUE(demo.empty()) << (demo.empty() ? "" : demo.lines.front());
}

// Messages are compared whole, so rewording one in the parser means changing its row here. The
// last row also spells out the list of known keywords, which a new keyword would extend.
TEST(ProfileFile, EveryBadLineIsNamedByFileAndLine) {
  struct Case {
    const char* line;
    const char* error;  // after "rig.profile:2: "
  } cases[] = {
      {"input x -5 5", "bad axis 'x' (a whole number 0-7)"},
      {"input 8 -1 1", "axis 8 out of range 0-7"},
      {"input 0 0,5 1", "bad minimum '0,5' (limits use a decimal point)"},
      {"input 0 -1 one", "bad maximum 'one' (a number)"},
      {"input 0 -1 nan", "bad maximum 'nan' (a number)"},
      {"input 0 -1", "too few values: input AXIS MIN MAX"},
      {"rig 0 5 -5", "minimum 5 is above maximum -5"},
      {"rig 0 -1 inf", "bad maximum 'inf' (a number)"},
      {"rig 0 nan 1", "bad minimum 'nan' (a number)"},
      {"rig 0 -1e39 1",
       "a rig limit must be within -3.4e38 to 3.4e38 (the frame carries single precision)"},
      {"rig 0 -1 1e308",
       "a rig limit must be within -3.4e38 to 3.4e38 (the frame carries single precision)"},
      {"rig 6 -1 1", "axis 6 out of range 0-5"},
      {"rig 0 -1 1 2", "unexpected '2' after the setting: rig AXIS MIN MAX"},
      {"ready 2", "ready value 2 out of range 0-1"},
      {"ready", "too few values: ready 0|1"},
      {"filter 2 0 VALUE", "profile 2 out of range 0-1"},
      {"filter 0 23 VALUE", "axis 23 out of range 0-22"},
      {"filter 0 1", "too few values: filter PROFILE AXIS TEXT"},
      {"active 0 3 yes", "bad switch 'yes' (a whole number 0-1)"},
      {"belt 0 43 1", "belt index 43 out of range 0-42"},
      {"pose 6 1", "axis 6 out of range 0-5"},
      {"pose 3 -1,5", "bad factor '-1,5' (limits use a decimal point)"},
      {"pose 3 inf", "bad factor 'inf' (a number)"},
      {"pose 3", "too few values: pose AXIS FACTOR"},
      {"pose 3 -1 0", "unexpected '0' after the setting: pose AXIS FACTOR"},
      {"limit 0 -1 1",
       "unknown keyword 'limit' (known: ready, filter, active, input, rig, belt, pose)"},
  };
  // Each bad line is put second, after a comment line, so the expected ":2:" also proves that
  // comment lines are counted. Exactly one error is allowed per line: "rig 0 nan 1" must yield the
  // bad minimum and nothing about the limits' order.
  for (const Case& c : cases) {
    ProfileErrors errors;
    parseProfile(std::string("# first line\n") + c.line + "\n", "rig.profile", errors);
    // ASSERT rather than EXPECT because the next line reads lines[0]; a case without an error ends
    // the test here instead of indexing an empty vector.
    ASSERT_EQ(errors.lines.size(), 1u) << c.line;
    EXPECT_EQ(errors.lines[0], std::string("rig.profile:2: ") + c.error) << c.line;
  }
}

TEST(ProfileFile, AllErrorsOfAFileAreReportedWithTheirLines) {
  ProfileErrors errors;
  const ProfileSettings s = parseProfile(
      "ready 1\r\n\r\n  # indented comment\r\ninput x -5 5\r\nrig 0 -1 1   # trailing "
      "comment\r\nbogus\r\n"
      "filter 0 0 GAIN(VALUE;2) # why\r\n",
      "p", errors);
  ASSERT_EQ(errors.lines.size(), 2u);
  // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
  // reason's wording is left to the table test above.
  EXPECT_EQ(errors.lines[0].rfind("p:4: ", 0), 0u) << errors.lines[0];
  EXPECT_EQ(errors.lines[1].rfind("p:6: ", 0), 0u) << errors.lines[1];
  ASSERT_EQ(s.rig.size(), 1u);
  ASSERT_EQ(s.filters.size(), 1u);
  // The space before '#', the comment and the carriage return must all be gone, or they would
  // reach the filter parser as part of the text.
  EXPECT_EQ(s.filters[0].text, "GAIN(VALUE;2)");
  EXPECT_EQ(s.filters[0].line, 7);
}

// With no line to blame, the error carries the path and reason alone, without a line number
// between them.
TEST(ProfileFile, AMissingFileIsOneError) {
  ProfileErrors errors;
  readProfileFile("/nonexistent/dir/x.profile", errors);
  ASSERT_EQ(errors.lines.size(), 1u);
  EXPECT_EQ(errors.lines[0], "/nonexistent/dir/x.profile: cannot read the file");
}

TEST(ProfileFile, SavedSettingsReadBackTheSame) {
  ProfileErrors errors;
  const ProfileSettings a = readProfileFile(VR_HOST_SOURCE_DIR "/rig6dof.profile", errors);
  ASSERT_TRUE(errors.empty());
  ProfileSettings odd = a;
  // Doubles are compared with exact equality after the round trip, so the writer may not round.
  // The belt weight 0.30000000000000004 is the double just above 0.3 and needs all 17 significant
  // digits; written with 16 it would read back as 0.3.
  odd.input.push_back({7, -0.1, 1e-7, 0});  // numbers that need every digit
  odd.belt.push_back({1, 42, 0.30000000000000004, 0});
  odd.pose.push_back({2, 0.1, 0});
  const std::string path = ::testing::TempDir() + "saved.profile";
  std::string error;
  ASSERT_TRUE(writeProfileFile(path, odd, error)) << error;
  // The error list is reused, which works because it was asserted empty after the first read:
  // anything in it now comes from the saved file.
  const ProfileSettings b = readProfileFile(path, errors);
  ASSERT_TRUE(errors.empty()) << errors.lines.front();
  EXPECT_EQ(b.ready, odd.ready);
  ASSERT_EQ(b.filters.size(), odd.filters.size());
  // Comparing by index relies on the writer keeping the order within a kind. The `line` fields are
  // left out, since a setting's place in the saved file need not match where it came from.
  for (std::size_t i = 0; i < b.filters.size(); ++i) {
    EXPECT_EQ(b.filters[i].profile, odd.filters[i].profile);
    EXPECT_EQ(b.filters[i].axis, odd.filters[i].axis);
    EXPECT_EQ(b.filters[i].text, odd.filters[i].text);
  }
  ASSERT_EQ(b.input.size(), odd.input.size());
  for (std::size_t i = 0; i < b.input.size(); ++i) {
    EXPECT_EQ(b.input[i].axis, odd.input[i].axis);
    EXPECT_EQ(b.input[i].min, odd.input[i].min);
    EXPECT_EQ(b.input[i].max, odd.input[i].max);
  }
  ASSERT_EQ(b.belt.size(), odd.belt.size());
  // The pushed weight was last in its list and must still be last. Rig and active entries are
  // compared by count only.
  EXPECT_EQ(b.belt.back().weight, 0.30000000000000004);
  EXPECT_EQ(b.rig.size(), odd.rig.size());
  EXPECT_EQ(b.active.size(), odd.active.size());
  ASSERT_EQ(b.pose.size(), odd.pose.size());
  for (std::size_t i = 0; i < b.pose.size(); ++i) {
    EXPECT_EQ(b.pose[i].axis, odd.pose[i].axis);
    EXPECT_EQ(b.pose[i].factor, odd.pose[i].factor);
  }
}

// What apply handed to the engine, in call order.
std::vector<std::string> calls;
// The engine's reason for its last refusal (getFilterError), made up here
// from the text so that each line shows it got its own.
std::string lastReason;
// Accepts only texts that begin with "GAIN(VALUE;2)": a missing ')' or a space after '(' is enough
// for a refusal. Every call overwrites lastReason, and an accepted text clears it, so the reason
// has to be fetched before the next filter is handed over.
int fakeFilter(int p, int a, const char* t) {
  calls.push_back("filter " + std::to_string(p) + " " + std::to_string(a) + " " + t);
  const bool taken = std::string(t).find("GAIN(VALUE;2)") == 0;
  lastReason = taken ? "" : std::string("engine reason for ") + t;
  return taken ? 1 : 0;
}
// The pointer refers to lastReason's own buffer, which the next fakeFilter call may change or
// free, so the caller has to copy the text before then.
const char* fakeFilterError() { return lastReason.c_str(); }
// std::to_string prints a double with six decimals, hence "-1.000000" in the expected calls.
// Differences below that precision would go unseen here.
void fakeInput(unsigned a, double lo, double hi) {
  calls.push_back("input " + std::to_string(a) + " " + std::to_string(lo) + " " +
                  std::to_string(hi));
}
void fakeRig(int a, double lo, double hi) {
  calls.push_back("rig " + std::to_string(a) + " " + std::to_string(lo) + " " + std::to_string(hi));
}
void fakeReady(int r) { calls.push_back("ready " + std::to_string(r)); }
void fakeActive(int p, int a, int on) {
  calls.push_back("active " + std::to_string(p) + " " + std::to_string(a) + " " +
                  std::to_string(on));
}
void fakeBelt(int p, int i, double w) {
  calls.push_back("belt " + std::to_string(p) + " " + std::to_string(i) + " " + std::to_string(w));
}
// Returns 1 every time, so no other result from the pose call is exercised.
int fakePose(int a, double f) {
  calls.push_back("pose " + std::to_string(a) + " " + std::to_string(f));
  return 1;
}

// A new engine call in applyProfile needs a fake installed here and an entry in the expected list.
TEST(ProfileFile, ApplyReportsRefusedFiltersWithTheEnginesReason) {
  Library lib;
  lib.setcheckFilterstring = fakeFilter;
  lib.getFilterError = fakeFilterError;
  lib.SetInputDofLimitValue = fakeInput;
  lib.SetRigDofLimitValue = fakeRig;
  lib.setMotionsystemready = fakeReady;
  lib.setActiveAxis = fakeActive;
  lib.setBelt_Mix = fakeBelt;
  lib.setRigPoseAxisScale = fakePose;
  ProfileErrors errors;
  const ProfileSettings s = parseProfile(
      "ready 1\nfilter 0 0 GAIN(VALUE;2)\nfilter 0 1 GAIN(VALUE;2\nfilter 0 2 FOO(VALUE;2)\n"
      "filter 1 3 GAIN( VALUE;2)\ninput 2 -1 1\nrig 3 -2 2\nactive 0 9 0\nbelt 0 1 0.5\npose 4 "
      "-1\n",
      "f.profile", errors);
  // The parser takes the unbalanced and unknown filters without complaint: filter syntax is not
  // its concern, so refusals can only come from a later step.
  ASSERT_TRUE(errors.empty());
  // The list is a global that outlives a test run, so entries from an earlier run, as with
  // --gtest_repeat, would break the comparison.
  calls.clear();
  applyProfile(lib, s, "f.profile", errors);
  // The order goes by kind, not by file: "ready 1" is the first line of the text but the last
  // call, so cues are not switched on before limits and filters are in. The refused filters do not
  // stop the calls after them.
  const std::vector<std::string> expected = {"input 2 -1.000000 1.000000",
                                             "rig 3 -2.000000 2.000000",
                                             "belt 0 1 0.500000",
                                             "pose 4 -1.000000",
                                             "active 0 9 0",
                                             "filter 0 0 GAIN(VALUE;2)",
                                             "filter 0 1 GAIN(VALUE;2",
                                             "filter 0 2 FOO(VALUE;2)",
                                             "filter 1 3 GAIN( VALUE;2)",
                                             "ready 1"};
  EXPECT_EQ(calls, expected);
  ASSERT_EQ(errors.lines.size(), 3u);
  EXPECT_EQ(
      errors.lines[0],
      "f.profile:3: filter 'GAIN(VALUE;2' refused by the engine: engine reason for GAIN(VALUE;2");
  EXPECT_EQ(
      errors.lines[1],
      "f.profile:4: filter 'FOO(VALUE;2)' refused by the engine: engine reason for FOO(VALUE;2)");
  EXPECT_EQ(errors.lines[2],
            "f.profile:5: filter 'GAIN( VALUE;2)' refused by the engine: engine reason for GAIN( "
            "VALUE;2)");
}

TEST(ProfileFile, FiltersAreCheckedByTheEnginesParserBeforeAnythingApplies) {
  ProfileErrors errors;
  const ProfileSettings s = parseProfile(
      "rig 2 -1 1\nfilter 0 0 GAIN(EMALP(VALUE;20);1)\nfilter 0 1 GAIN(VALUE;2\nfilter 1 2 "
      "FOO(VALUE;2)\n"
      "filter 1 3 CROP(VALUE;-30;30)\n",
      "f.profile", errors);
  ASSERT_TRUE(errors.empty());
  checkFilters(s, "f.profile", errors);
  ASSERT_EQ(errors.lines.size(), 2u);
  // Characters count from 1 and the position is that of the unclosed '(', not the end of the text:
  // in "GAIN(" the parenthesis is character 5.
  EXPECT_EQ(errors.lines[0],
            "f.profile:3: filter 'GAIN(VALUE;2' refused by the engine: at character 5: expected "
            "')' closing this '('");
  // Only the start of the message is compared, so keywords listed after EMALP can change without
  // touching this test.
  EXPECT_EQ(errors.lines[1].rfind(
                "f.profile:4: filter 'FOO(VALUE;2)' refused by the engine: at character 1: unknown "
                "keyword 'FOO': expected one of VALUE, EMALP,",
                0),
            0u)
      << errors.lines[1];
}

}  // namespace
}  // namespace vr::host
