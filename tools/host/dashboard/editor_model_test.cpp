// The editor's copy of the engine's settings: a loaded file and a saved one
// hold the same settings, and filters the engine refused are not taken over.
#include "tools/host/dashboard/editor_model.h"

#include <gtest/gtest.h>

namespace vr::dashboard {
namespace {

const char kFile[] =
    "ready 1\n"
    "filter 0 3 GAIN(VALUE;0,5)\n"
    "filter 1 21 CROP(VALUE;-1;1)\n"
    "filter 0 3 SETVALUE(VALUE;2)\n"  // a later line wins
    "active 1 4 0\n"
    "input 7 -5 5\n"
    "rig 2 -0.2 0.25\n"
    "belt 0 42 1.5\n";

TEST(DashboardEditorModel, SaveReadsBackAsTheSameSettings) {
  host::ProfileErrors errors;
  const auto s = host::parseProfile(kFile, "a.profile", errors);
  ASSERT_TRUE(errors.empty()) << errors.lines.front();
  EditorModel m;
  m.take(s);
  EXPECT_TRUE(m.ready);
  EXPECT_EQ(m.filters[0][3], "SETVALUE(VALUE;2)");
  EXPECT_EQ(m.filters[1][21], "CROP(VALUE;-1;1)");
  EXPECT_FALSE(m.active[1][4]);
  EXPECT_TRUE(m.active[0][4]);
  EXPECT_EQ(m.rig[2].max, 0.25);
  EXPECT_EQ(m.belt[0][42], 1.5);

  const std::string saved = host::formatProfile(m.settings());
  EditorModel again;
  again.take(host::parseProfile(saved, "saved.profile", errors));
  ASSERT_TRUE(errors.empty()) << saved << errors.lines.front();
  EXPECT_EQ(again.toJson(), m.toJson()) << saved;
}

TEST(DashboardEditorModel, RefusedFilterLinesKeepTheOldText) {
  host::ProfileErrors errors;
  const auto s = host::parseProfile(kFile, "a.profile", errors);
  EditorModel m;
  m.filters[1][21] = "VALUE";
  errors.lines = {"a.profile:3: the engine refused the filter", "b.profile:2: another file"};
  m.take(s, errorLines(errors, "a.profile"));
  EXPECT_EQ(m.filters[1][21], "VALUE");
  EXPECT_EQ(m.filters[0][3], "SETVALUE(VALUE;2)");
  EXPECT_EQ(errorLines(errors, "a.profile"), std::vector<int>{3});
}

}  // namespace
}  // namespace vr::dashboard
