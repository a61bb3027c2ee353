#include "platform/folders.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace vr::platform {
namespace {

// The harness points the Documents folder at a scratch folder: HOME (and
// XDG_DOCUMENTS_DIR natively; Wine's prefix links Documents to HOME).
TEST(Folders, DocumentsIsAnExistingFolder) {
  std::string docs;
  ASSERT_TRUE(documentsFolder(docs));
  EXPECT_FALSE(docs.empty());
  EXPECT_TRUE(std::filesystem::is_directory(docs)) << docs;
}

TEST(Folders, MakeDirectoryReportsAnExistingFolder) {
  std::string docs;
  ASSERT_TRUE(documentsFolder(docs));
  const std::string dir = docs + pathSeparator() + "vr_folders_test";
  std::filesystem::remove_all(dir);
  EXPECT_TRUE(makeDirectory(dir));
  EXPECT_FALSE(makeDirectory(dir));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vr::platform
