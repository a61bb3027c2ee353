// Named events: an opener finds the event while its creator holds it, and
// not after the creator has closed it.
#include "platform/named_event.h"

#include <gtest/gtest.h>

namespace vr::platform {
namespace {

constexpr const char* kName = "Local\\VellorapidEventTest";

TEST(NamedEvent, OpensOnlyWhileTheCreatorHoldsIt) {
  NamedEvent opener;
  EXPECT_FALSE(opener.openForWait(kName));
  EXPECT_NE(opener.lastError(), 0);
  {
    NamedEvent game;
    ASSERT_TRUE(game.create(kName));
    EXPECT_TRUE(opener.openForWait(kName));
    EXPECT_TRUE(opener.isOpen());
    opener.close();
    EXPECT_FALSE(opener.isOpen());
  }
  EXPECT_FALSE(opener.openForWait(kName)) << "gone with its creator";
}

}  // namespace
}  // namespace vr::platform
