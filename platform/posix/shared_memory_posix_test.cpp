// Blocks and events a Proton game's bridge makes under the bare name
// ("/acpmf_physics" for "Local\acpmf_physics"): the openers find them when
// the "Local\" object is missing, prefer the "Local\" one when both exist,
// and creating still makes (and on close removes) the "Local\" object only.
#include "platform/shared_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/named_event.h"

namespace vr::platform {
namespace {

// Names of this process only, so parallel runs never meet.
std::string bare(const char* what) { return "vr_proton_" + std::to_string(::getpid()) + what; }
std::string local(const char* what) { return "Local\\" + bare(what); }

// A block holding `text`, made under `name` as its creator.
SharedMemory publish(const std::string& name, const char* text, std::size_t size = 4096) {
  SharedMemory m;
  EXPECT_TRUE(m.createOrOpen(name, size)) << name;
  auto* p = static_cast<char*>(m.mapView(size, true));
  EXPECT_NE(p, nullptr);
  if (p) std::strcpy(p, text);
  return m;
}

std::string readFrom(SharedMemory& m) {
  const auto* p = static_cast<const char*>(m.mapView(64, false));
  return p ? std::string(p) : std::string("<no view>");
}

TEST(ProtonBlockNames, OpenExistingFallsBackToTheBareName) {
  SharedMemory game = publish(bare("_a"), "from proton");
  SharedMemory reader;
  ASSERT_TRUE(reader.openExisting(local("_a"), false));
  EXPECT_TRUE(reader.alreadyExisted());
  EXPECT_EQ(readFrom(reader), "from proton");
  // Writable openers too (the rig-pose readers open read-write).
  SharedMemory writer;
  EXPECT_TRUE(writer.openExisting(local("_a"), true));
  reader.close();
  writer.close();
  // An opener never removes the bridge's block.
  SharedMemory again;
  EXPECT_TRUE(again.openExisting(bare("_a"), false));
}

TEST(ProtonBlockNames, TheLocalBlockWinsWhenBothExist) {
  SharedMemory proton = publish(bare("_b"), "bare");
  SharedMemory windows = publish(local("_b"), "local");
  SharedMemory reader;
  ASSERT_TRUE(reader.openExisting(local("_b"), false));
  EXPECT_EQ(readFrom(reader), "local");
  SharedMemory both;
  ASSERT_TRUE(both.createOrOpen(local("_b"), 4096));
  EXPECT_EQ(readFrom(both), "local");
}

TEST(ProtonBlockNames, CreateOrOpenOpensTheBareBlockAsItIs) {
  SharedMemory game = publish(bare("_c"), "graphics", 4096);
  {
    SharedMemory engine;
    ASSERT_TRUE(engine.createOrOpen(local("_c"), 8192));
    EXPECT_TRUE(engine.alreadyExisted());
    EXPECT_EQ(engine.mapView(8192, false), nullptr) << "never resized";
    EXPECT_EQ(readFrom(engine), "graphics");
    // Nothing was made under the Local name.
    SharedMemory probe;
    probe.openExisting(local("_c"), false);
    EXPECT_EQ(readFrom(probe), "graphics");
  }
  // Closing an opened block leaves the game's name in place.
  SharedMemory probe;
  EXPECT_TRUE(probe.openExisting(bare("_c"), false));
}

TEST(ProtonBlockNames, CreatingStillMakesAndRemovesTheLocalBlockOnly) {
  {
    SharedMemory made = publish(local("_d"), "ours");
    EXPECT_FALSE(made.alreadyExisted());
    SharedMemory probe;
    EXPECT_FALSE(probe.openExisting(bare("_d"), false)) << "no bare block appears";
    EXPECT_TRUE(probe.openExisting(local("_d"), false));
  }
  SharedMemory probe;
  EXPECT_FALSE(probe.openExisting(local("_d"), false)) << "the creator removed it";
}

TEST(ProtonBlockNames, OnlyTheLocalPrefixFallsBack) {
  SharedMemory game = publish(bare("_e"), "x");
  SharedMemory probe;
  for (const std::string& name : {"Global\\" + bare("_e"), "Session\\" + bare("_e")}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(probe.openExisting(name, false));
    EXPECT_NE(probe.lastError(), 0);
  }
}

TEST(ProtonBlockNames, EventsFallBackToTheBareNameToo) {
  NamedEvent game;
  ASSERT_TRUE(game.create(bare("_event")));
  NamedEvent reader;
  EXPECT_TRUE(reader.openForWait(local("_event")));
  reader.close();
  game.close();
  EXPECT_FALSE(reader.openForWait(local("_event"))) << "gone with its creator";
}

}  // namespace
}  // namespace vr::platform
