// The engine library loaded by name as the host loads it: every export of
// the library's export list resolves into the host's table, and a library
// that cannot be loaded is one line that says why.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tools/host/library.h"

namespace vr::host {
namespace {

// The names of the export list (the .def file copied beside the tests);
// "A=B" exports A as B's entry point.
std::set<std::string> exportList() {
  std::ifstream in(VR_HOST_DEF_FILE);
  std::set<std::string> names;
  bool inExports = false;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string w;
    if (!(s >> w)) continue;
    if (w == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (inExports) names.insert(w.substr(0, w.find('=')));
  }
  return names;
}

TEST(HostLibrary, TheTableHoldsEveryExportOfTheList) {
  const std::set<std::string> listed = exportList();
  ASSERT_FALSE(listed.empty()) << VR_HOST_DEF_FILE;
  std::set<std::string> table;
#define VR_HOST_NAME(name) table.insert(#name);
  VR_HOST_EXPORTS(VR_HOST_NAME)
#undef VR_HOST_NAME
  EXPECT_EQ(table, listed);
  EXPECT_EQ(Library::exportCount(), static_cast<int>(listed.size()));
}

TEST(HostLibrary, LoadsByNameAndResolvesEveryExport) {
  Library lib;
  std::string error;
  ASSERT_TRUE(lib.open(error)) << error;
  EXPECT_TRUE(lib.isOpen());
#define VR_HOST_SET(name) EXPECT_NE(lib.name, nullptr) << #name;
  VR_HOST_EXPORTS(VR_HOST_SET)
#undef VR_HOST_SET
  // One entry point under two names.
  EXPECT_EQ(reinterpret_cast<void*>(lib.FreeCalculationSnapshots),
            reinterpret_cast<void*>(lib.FreeAccelerationSnapshots));
  EXPECT_EQ(lib.getGameDataCount(), 44);
  EXPECT_EQ(lib.getGameID(), -1);
  lib.close();
  EXPECT_FALSE(lib.isOpen());
  EXPECT_EQ(lib.getGameID, nullptr);
}

TEST(HostLibrary, AMissingLibraryIsOneLineWithTheReason) {
  Library lib;
  std::string error;
  EXPECT_FALSE(lib.open(error, "no_such_vellorapid_library"));
  EXPECT_EQ(error.rfind("cannot load no_such_vellorapid_library (error ", 0), 0u) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos);
  EXPECT_FALSE(lib.isOpen());
  EXPECT_EQ(lib.startGamesource_Thread, nullptr);
}

}  // namespace
}  // namespace vr::host
