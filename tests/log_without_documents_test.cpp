// A fresh Linux machine without a Documents folder: the log creates it and
// logs, and nothing goes to standard error. The environment is this
// process's own (HOME pointed at an empty folder, no XDG_DOCUMENTS_DIR), so
// the test is a program of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/error_log.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

fs::path freshHome(const char* name) {
  const fs::path home =
      fs::temp_directory_path() /
      ("vr_nodocs_" + std::string(name) + "_" +
       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  fs::create_directories(home);
  fs::permissions(home, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  return home;
}

bool fileHas(const fs::path& file, const std::string& text) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line))
    if (line.find(text) != std::string::npos) return true;
  return false;
}

struct Case {
  const char* name;
  const char* documents;  // XDG_DOCUMENTS_DIR under the fresh home, or null for none
  const char* expected;   // where the Documents folder ends up, under the home
};

class LogWithoutDocuments : public ::testing::TestWithParam<Case> {};

TEST_P(LogWithoutDocuments, TheFolderIsCreatedAndTheLineLogged) {
  const Case& c = GetParam();
  const fs::path home = freshHome(c.name);
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);  // no user-dirs file there
  if (c.documents)
    setenv("XDG_DOCUMENTS_DIR", (home / c.documents).c_str(), 1);
  else
    unsetenv("XDG_DOCUMENTS_DIR");
  const fs::path docs = home / c.expected;
  ASSERT_FALSE(fs::exists(docs));

  const std::string text = std::string("no documents yet ") + c.name;
  ::testing::internal::CaptureStderr();
  {
    base::ErrorLog log;
    log.info(text);
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "");
  EXPECT_TRUE(fileHas(docs / "vellorapid" / "errorlog.txt", text));
  // Created private to the user, from the first missing folder down; the
  // home that existed keeps its mode.
  for (fs::path p = docs; p != home; p = p.parent_path())
    EXPECT_EQ(fs::status(p).permissions() & fs::perms::all, fs::perms::owner_all) << p;
  EXPECT_NE(fs::status(home).permissions() & fs::perms::others_read, fs::perms::none);
  fs::remove_all(home);
}

const Case kCases[] = {
    {"HomeDocuments", nullptr, "Documents"},
    {"XdgFolderWithMissingParents", "a/b/Docs", "a/b/Docs"},
};

INSTANTIATE_TEST_SUITE_P(Homes, LogWithoutDocuments, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vr
