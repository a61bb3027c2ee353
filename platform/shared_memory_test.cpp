/*
 * Exercises SharedMemory within one process and between two. The executable has two roles: given a
 * mode argument it acts as the child and reports what it saw as its exit status, otherwise it runs
 * the tests. Two tests start it again that way to look at the block from outside. The tests that
 * create a block share one name, so each relies on the earlier objects having left scope and taken
 * the name with them.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/process.h"

// The child modes run in a second process started by the tests below:
//   --read <name> <expected text>   open the existing block read-only and compare
//   --absent <name>                 the block must not exist
namespace {

// The exit status says which step failed: 2 open, 3 map, 4 text differs, 5 a block that should be
// absent exists, 9 unknown mode or wrong argument count.
int childMain(int argc, char** argv) {
  using vr::platform::SharedMemory;
  const std::string mode = argv[1];
  SharedMemory m;
  if (mode == "--read" && argc == 4) {
    if (!m.openExisting(argv[2], false)) return 2;
    const auto* p = static_cast<const char*>(m.mapView(64, false));
    if (!p) return 3;
    return std::strcmp(p, argv[3]) == 0 ? 0 : 4;
  }
  if (mode == "--absent" && argc == 3) return m.openExisting(argv[2], false) ? 5 : 0;
  return 9;
}

const char* kName = "Local\\vr_shm_test_block";

}  // namespace

namespace vr::platform {
namespace {

TEST(SharedMemory, SecondProcessReadsWhatTheCreatorWrote) {
  SharedMemory m;
  ASSERT_TRUE(m.createOrOpen(kName, 4096));
  EXPECT_FALSE(m.alreadyExisted());
  auto* p = static_cast<char*>(m.mapView(4096, true));
  ASSERT_NE(p, nullptr);
  std::strcpy(p, "hello rig");
  // m stays open while the child runs; closing it first would remove the name the child has to
  // open.
  EXPECT_EQ(runProcess({selfExecutablePath(), "--read", kName, "hello rig"}), 0);
}

TEST(SharedMemory, SecondCreateOpensTheSameObjectWithoutResizing) {
  SharedMemory a, b;
  ASSERT_TRUE(a.createOrOpen(kName, 4096));
  auto* pa = static_cast<char*>(a.mapView(0, true));
  ASSERT_NE(pa, nullptr);
  std::strcpy(pa, "shared");
  ASSERT_TRUE(b.createOrOpen(kName, 8192));
  EXPECT_TRUE(b.alreadyExisted());
  // The object keeps its first size: a view of the larger size is refused.
  EXPECT_EQ(b.mapView(3 * 4096, false), nullptr);
  const auto* pb = static_cast<const char*>(b.mapView(4096, false));
  ASSERT_NE(pb, nullptr);
  EXPECT_STREQ(pb, "shared");
}

TEST(SharedMemory, ViewLargerThanTheObjectIsRefused) {
  SharedMemory m;
  ASSERT_TRUE(m.createOrOpen(kName, 4096));
  EXPECT_EQ(m.mapView(64 * 1024, false), nullptr);
  EXPECT_EQ(m.view(), nullptr);
  // A refused view must leave the object open, so a fitting size still maps afterwards.
  EXPECT_NE(m.mapView(4096, false), nullptr);
}

TEST(SharedMemory, OpenExistingFailsForAMissingName) {
  SharedMemory m;
  EXPECT_FALSE(m.openExisting("Local\\vr_shm_test_never_created", false));
  EXPECT_FALSE(m.isOpen());
  EXPECT_NE(m.lastError(), 0);
}

TEST(SharedMemory, NameIsGoneOnceItsCreatorCloses) {
  {
    SharedMemory creator;
    ASSERT_TRUE(creator.createOrOpen(kName, 4096));
    ASSERT_NE(creator.mapView(0, true), nullptr);
    SharedMemory opener;
    ASSERT_TRUE(opener.openExisting(kName, false));
    opener.close();  // an opener never removes the name
    // Status 5 is the wanted result here: the opener has closed, yet the child still finds the
    // block its creator holds.
    EXPECT_EQ(runProcess({selfExecutablePath(), "--absent", kName}), 5);
  }
  EXPECT_EQ(runProcess({selfExecutablePath(), "--absent", kName}), 0);
}

TEST(SharedMemory, ReadOnlyOpenCannotMapWritable) {
  SharedMemory creator, reader;
  ASSERT_TRUE(creator.createOrOpen(kName, 4096));
  ASSERT_TRUE(reader.openExisting(kName, false));
  EXPECT_EQ(reader.mapView(4096, true), nullptr);
  EXPECT_NE(reader.mapView(4096, false), nullptr);
}

}  // namespace
}  // namespace vr::platform

int main(int argc, char** argv) {
  // GoogleTest's own options also begin with two dashes, so anything starting with "--gtest" is
  // left to it; "--read" goes to childMain.
  if (argc >= 2 && std::strncmp(argv[1], "--", 2) == 0 && std::strncmp(argv[1], "--gtest", 7) != 0)
    return childMain(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
