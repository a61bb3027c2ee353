// The truck simulator plug-in's block writer: the scripted truck's channel
// values come out as the 177-byte block byte for byte, broken values (not
// finite, beyond any truck, the wrong type) keep the last good ones, and
// the running byte follows the game's started and paused.
#include "companions/truck_sim/scs_block_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "companions/truck_sim/testing/scs_script.h"
#include "sources/truck_sim_decoder.h"

namespace vr::companions {
namespace {

using Bytes = std::vector<std::uint8_t>;

// One frame of every channel, as the game calls them.
void feed(ScsTruck& t, long frame) {
  // Indexed channels are offered for eight wheels, but the script has values for six; channelValue
  // returns false for the last two, whose deflections stay 0.
  for (const ScsChannelInfo& c : kScsChannels)
    for (std::uint32_t i = 0; i < (c.indexed ? 8u : 1u); ++i) {
      testing::TruckValue v;
      if (testing::channelValue(c.name, i, frame, v)) scsTakeChannel(c.channel, i, v.bytes, t);
    }
}

// Built by the script's own offsets, not by scsWrite, so a wrong offset in the writer shows up as
// a difference.
Bytes expected(bool running) {
  Bytes b(kScsBlockSize);
  testing::expectedBlock(b.data(), running);
  return b;
}

TEST(ScsBlockWriter, TheTruckComesOutByteForByte) {
  ScsTruck t;
  scsTakeWheelCount(testing::kWheels, t);
  t.running = true;
  feed(t, 0);
  // Filled with 0xEE so that a byte scsWrite fails to set, such as one in the zero gap at 37,
  // breaks the comparison.
  Bytes block(kScsBlockSize, 0xEE);
  scsWrite(block, t);
  EXPECT_EQ(block, expected(true));
  EXPECT_EQ(t.refused, 0u);

  base::GameData d;
  ASSERT_TRUE(sources::decodeTruckSim(block, d));
  EXPECT_NEAR(d.values[base::speed], 21.5, 1e-6);
  // The block holds turns and the decoder gives degrees: 0.375 of a turn is 135.
  EXPECT_NEAR(d.values[base::yaw_position], 0.375 * 360, 1e-4);
}

TEST(ScsBlockWriter, BrokenValuesKeepTheLastGoodOnes) {
  ScsTruck t;
  scsTakeWheelCount(testing::kWheels, t);
  t.running = true;
  feed(t, 0);
  // Odd frames carry the broken values, so frame 1 must differ from frame 0 for this test to mean
  // anything.
  ASSERT_TRUE(testing::broken(1));
  feed(t, 1);
  // The placement counts once for all its numbers, and each of the two broken vectors has just one
  // bad component.
  EXPECT_EQ(t.refused, 5u) << "placement type, NaN speed, 1e9 rpm, inf rate, 1e7 acceleration";
  Bytes block(kScsBlockSize);
  scsWrite(block, t);
  EXPECT_EQ(block, expected(true));

  struct Case {
    const char* what;
    ScsChannel channel;
    testing::TruckValue value;
  };
  // The position stays at zero, which is within bounds, so only the heading can cause the refusal;
  // a partly taken placement would show as a zeroed position.
  testing::TruckValue headingBeyond = testing::typed(11);
  const float turns[3] = {1.5f, 0, 0};
  std::memcpy(headingBeyond.bytes + 32, turns, 12);
  // The integer rpm carries 0, which would be in range, so its type alone must refuse it.
  const Case cases[] = {
      {"a heading of one and a half turns", ScsChannel::placement, headingBeyond},
      {"rpm as an integer", ScsChannel::rpm, testing::typed(2)},
      {"a negative infinite brake", ScsChannel::brake,
       testing::floatValue(-std::numeric_limits<float>::infinity())},
      {"a deflection of a kilometre", ScsChannel::suspensionDeflection, testing::floatValue(1000)},
  };
  // The truck is not reset between cases, so a value wrongly taken would also fail the cases after
  // it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    scsTakeChannel(c.channel, 0, c.value.bytes, t);
    scsWrite(block, t);
    EXPECT_EQ(block, expected(true));
  }
  scsTakeChannel(ScsChannel::speed, kScsWheels, nullptr, t);  // no value at all
  // 0.1 is a valid deflection; index 8 is what gets it refused.
  scsTakeChannel(ScsChannel::suspensionDeflection, kScsWheels, testing::floatValue(0.1f).bytes, t);
  scsWrite(block, t);
  EXPECT_EQ(block, expected(true)) << "a wheel past the eighth is not kept";
}

TEST(ScsBlockWriter, RunningFollowsStartedAndPaused) {
  ScsTruck t;
  scsTakeWheelCount(99, t);
  EXPECT_EQ(t.wheelCount, 8u);
  // Values are kept even while not running; only the block's first byte tells the reader to ignore
  // them.
  feed(t, 0);
  Bytes block(kScsBlockSize);
  scsWrite(block, t);
  EXPECT_EQ(block[0], 0) << "not started yet";
  base::GameData d;
  EXPECT_FALSE(sources::decodeTruckSim(block, d));
  t.running = true;
  scsWrite(block, t);
  EXPECT_EQ(block[0], 1);
  scsStop(block, t);
  EXPECT_EQ(block[0], 0);
  EXPECT_FALSE(t.running);
  // One byte short of a block: the 0xEE fill shows that neither call touches it, not even the
  // running byte.
  Bytes small(kScsBlockSize - 1, 0xEE);
  t.running = true;
  scsWrite(small, t);
  scsStop(small, t);
  EXPECT_EQ(small, Bytes(kScsBlockSize - 1, 0xEE));
}

}  // namespace
}  // namespace vr::companions
