// The rFactor 2 plug-in's block writer against the engine's own decoder:
// the game's record comes out as the engine reads it, the stamp only ever
// rises (repeated records, new sessions, a new game start over a block the
// engine kept), and broken values from the game keep the last good ones.
#include "companions/rfactor2/rf2_block_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "companions/rfactor2/testing/rf2_script.h"
#include "sources/rfactor2_decoder.h"

namespace vr::companions {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

Bytes record(int session, long n, double elapsed) {
  Bytes r(testing::kRecordSize);
  testing::vehicleRecord(session, n, elapsed, r.data());
  return r;
}

double stampOf(const Bytes& b) {
  double v;
  std::memcpy(&v, b.data() + 12, 8);
  return v;
}

// What the engine makes of a record handed to it as it is.
GameData engineView(const Bytes& r) {
  GameData d;
  double last = -1;
  EXPECT_TRUE(sources::decodeRFactor2(r, d, last));
  return d;
}

void expectSameChannels(const GameData& want, const GameData& got) {
  for (int k = 1; k < kValueSlots; ++k) {
    EXPECT_TRUE(std::isfinite(got.values[k])) << k;
    EXPECT_NEAR(got.values[k], want.values[k], 1e-9) << k;
  }
}

TEST(Rf2BlockWriter, TheRecordReachesTheEngineAsTheGameGaveIt) {
  Bytes block(kRf2BlockSize);
  Rf2Writer w;
  rf2Begin(block, w);
  EXPECT_EQ(sources::rfactor2Marker(block), kRf2Invalid) << "invalid until the first record";
  for (int session : {1, 2}) {
    // Each session's first record at the same session time: still new.
    rf2Invalidate(block, w);
    const Bytes r = record(session, 0, 3.25);
    ASSERT_TRUE(rf2Update(block, r, 100.0 + session, w));
    EXPECT_NE(sources::rfactor2Marker(block), kRf2Invalid);
    GameData got;
    double last = 0;
    ASSERT_TRUE(sources::decodeRFactor2(block, got, last));
    expectSameChannels(engineView(r), got);
    EXPECT_EQ(last, 100.0 + session) << "the plug-in's clock, not the session time";
  }
}

TEST(Rf2BlockWriter, TheStampOnlyRises) {
  Bytes block(kRf2BlockSize);
  Rf2Writer w;
  rf2Begin(block, w);
  struct Step {
    const char* what;
    double elapsed;
    double clock;
    bool written;
  };
  const Step steps[] = {
      {"first record", 10.00, 50.0, true},
      {"the same record again", 10.00, 50.01, false},
      {"the next one", 10.02, 50.02, true},
      {"a new session: the session time starts again", 0.02, 50.5, true},
      {"a clock that stands still", 0.04, 50.5, true},
      {"a clock that went back", 0.06, 20.0, true},
      {"a session time that is no number", std::numeric_limits<double>::quiet_NaN(), 51, false},
  };
  double last = stampOf(block);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(rf2Update(block, record(1, 0, s.elapsed), s.clock, w), s.written);
    const double stamp = stampOf(block);
    if (s.written)
      EXPECT_GT(stamp, last);
    else
      EXPECT_EQ(stamp, last);
    last = stamp;
  }
  // Out of realtime and back, and a new game start over the block the
  // engine kept: a new writer goes on above the stamp it finds.
  rf2Invalidate(block, w);
  EXPECT_EQ(sources::rfactor2Marker(block), kRf2Invalid);
  EXPECT_EQ(stampOf(block), last);
  Rf2Writer restarted;
  rf2Begin(block, restarted);
  ASSERT_TRUE(rf2Update(block, record(1, 0, 0.5), 1.0, restarted));
  EXPECT_GT(stampOf(block), last);
}

// Broken values keep the last good ones: the block the engine reads after
// a broken record equals the one after the good record before it.
TEST(Rf2BlockWriter, BrokenValuesNeverReachTheBlock) {
  Bytes block(kRf2BlockSize);
  Rf2Writer w;
  rf2Begin(block, w);
  ASSERT_TRUE(rf2Update(block, record(2, 0, 1.0), 10, w));
  GameData good;
  double last = 0;
  ASSERT_TRUE(sources::decodeRFactor2(block, good, last));
  ASSERT_TRUE(testing::broken(2, 1));
  ASSERT_TRUE(rf2Update(block, record(2, 1, 1.02), 11, w));
  EXPECT_EQ(w.refused, 6u) << "NaN, 1e300, -inf, 1e6 rad/s, NaN, the stretched matrix";
  GameData got;
  ASSERT_TRUE(sources::decodeRFactor2(block, got, last));
  expectSameChannels(good, got);

  // Component by component: a good value in the same record is taken.
  Bytes r = record(2, 2, 1.04);
  testing::putF64(r.data(), 192, 0.75);
  testing::putF64(r.data(), 184, std::numeric_limits<double>::infinity());
  ASSERT_TRUE(rf2Update(block, r, 12, w));
  double vy, vx;
  std::memcpy(&vy, block.data() + 192, 8);
  std::memcpy(&vx, block.data() + 184, 8);
  EXPECT_EQ(vy, 0.75);
  EXPECT_EQ(vx, -0.3);
}

TEST(Rf2BlockWriter, ShortSpansAreLeftAlone) {
  Bytes small(kRf2BlockSize - 1, 0xAA);
  Rf2Writer w;
  rf2Begin(small, w);
  EXPECT_FALSE(rf2Update(small, record(1, 0, 1), 1, w));
  EXPECT_EQ(small, Bytes(kRf2BlockSize - 1, 0xAA));
  Bytes block(kRf2BlockSize);
  const Bytes r = record(1, 0, 1);
  EXPECT_FALSE(rf2Update(block, {r.data(), kRf2RecordNeeded - 1}, 1, w));
  EXPECT_TRUE(rf2Update(block, {r.data(), kRf2RecordNeeded}, 1, w));
}

}  // namespace
}  // namespace vr::companions
