// Le Mans Ultimate's block, built from its published layout: the player's
// record found by index among the active vehicles and read as rFactor 2's
// record is, only while the player has a vehicle; a session that starts
// again counts as new; a bad index, a short block or a broken time never
// reaches the channels.
#include "sources/lmu_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "sources/gravity.h"

namespace vr::sources {
namespace {

using namespace base;

struct Block {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(kLmuSize);
  template <class T>
  Block& put(std::size_t at, T v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return *this;
  }
  std::size_t record(std::size_t i) const { return kLmuRecordsAt + i * kLmuRecordSize; }
  // Vehicle i: session time t, local acceleration (x left, y up, z rear)
  // and forward speed, level and facing the track's z axis.
  Block& vehicle(std::size_t i, double t, double ax, double ay, double az, double forward) {
    const std::size_t r = record(i);
    put(r + 12, t);
    put(r + 200, -forward);
    put(r + 208, ax).put(r + 216, ay).put(r + 224, az);
    for (int k = 0; k < 3; ++k) put(r + 232 + 8 * (4 * k), 1.0);  // identity matrix
    return *this;
  }
  Block& header(std::uint8_t active, std::uint8_t player, std::uint8_t hasVehicle) {
    bytes[kLmuActiveVehiclesAt] = active;
    bytes[kLmuPlayerIndexAt] = player;
    bytes[kLmuPlayerHasVehicleAt] = hasVehicle;
    return *this;
  }
};

// Three cars on track, the player in the third: standing still in the pit
// box; the others in a right-hand corner and braking.
Block grid() {
  Block b;
  b.put<std::int32_t>(kLmuVersionAt, 1300).header(3, 2, 1);
  b.vehicle(0, 50.0, -9.0, 0.2, 0.0, 45.0);
  b.vehicle(1, 50.0, 0.0, 0.0, 8.0, 30.0);
  b.vehicle(2, 50.0, 0.0, 0.0, 0.0, 0.0);
  return b;
}

TEST(LmuDecoder, ThePlayersRecordAsRFactor2Reads) {
  Block b = grid();
  GameData d;
  double last = 0;
  ASSERT_TRUE(decodeLmu(b.bytes, d, last));
  EXPECT_EQ(last, 50.0);
  EXPECT_EQ(*lmuGameVersion(b.bytes), 1300);
  // At rest on the level: 1 g up and nothing else.
  EXPECT_NEAR(d.values[vertica_accel_g], kGravity, 1e-12);
  EXPECT_NEAR(d.values[lateral_accel_g], 0, 1e-12);
  EXPECT_NEAR(d.values[longitu_accel_g], 0, 1e-12);
  EXPECT_NEAR(d.values[longitu_speed], 0, 1e-12);

  // The player takes the first car: the corner to the right and its speed.
  b.header(3, 0, 1).put(b.record(0) + 12, 50.02);
  ASSERT_TRUE(decodeLmu(b.bytes, d, last));
  EXPECT_NEAR(d.values[lateral_accel], 9.0, 1e-12) << "+x is left: a right-hand corner";
  EXPECT_NEAR(d.values[longitu_speed], 45.0, 1e-12);
  // Exactly what the rFactor 2 decoder makes of that record.
  GameData r;
  double rLast = 0;
  ASSERT_TRUE(decodeRFactor2(std::span(b.bytes).subspan(b.record(0), kRFactor2Size), r, rLast));
  for (int k = 1; k < kValueSlots; ++k) EXPECT_EQ(d.values[k], r.values[k]) << k;

  // The second car brakes: +z is the rear.
  b.header(3, 1, 1).put(b.record(1) + 12, 50.04);
  ASSERT_TRUE(decodeLmu(b.bytes, d, last));
  EXPECT_NEAR(d.values[longitu_accel], -8.0, 1e-12);
}

TEST(LmuDecoder, NoPlayerRecordNoData) {
  struct Case {
    const char* what;
    std::uint8_t active, player, has;
  };
  const Case cases[] = {
      {"the player has no vehicle", 3, 2, 0}, {"the index is past the active vehicles", 3, 3, 1},
      {"no vehicle is active", 0, 0, 1},      {"the index is past the 104 records", 255, 104, 1},
      {"the index is far out", 255, 255, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Block b = grid();
    b.header(c.active, c.player, c.has);
    GameData d;
    d.values[lateral_accel] = 1.25;
    double last = 0;
    EXPECT_FALSE(decodeLmu(b.bytes, d, last));
    EXPECT_EQ(d.values[lateral_accel], 1.25);
    EXPECT_EQ(last, 0);
    EXPECT_TRUE(lmuPlayerRecord(b.bytes).empty());
  }
  // The last of 104 records is still inside the block.
  Block full = grid();
  full.header(104, 103, 1).vehicle(103, 7.0, -2.0, 0, 0, 10);
  GameData d;
  double last = 0;
  ASSERT_TRUE(decodeLmu(full.bytes, d, last));
  EXPECT_NEAR(d.values[lateral_accel], 2.0, 1e-12);
  // A block too short for the records is no block.
  EXPECT_FALSE(decodeLmu(std::span(full.bytes).first(kLmuSize - 1), d, last));
  EXPECT_TRUE(lmuPlayerRecord(std::span(full.bytes).first(kLmuSize - 1)).empty());
  EXPECT_FALSE(lmuGameVersion(std::span(full.bytes).first(kLmuVersionAt + 3)).has_value());
}

TEST(LmuDecoder, TheSessionTimeDecidesWhatIsNew) {
  Block b = grid();
  GameData d;
  double last = 0;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Step {
    const char* what;
    double time;
    bool fresh;
  };
  const Step steps[] = {
      {"first", 50.0, true},
      {"the same frame again", 50.0, false},
      {"the next frame", 50.01, true},
      {"a new session starts low", 0.2, true},
      {"and goes on", 0.21, true},
      {"a broken clock", nan, false},
      {"an endless one", std::numeric_limits<double>::infinity(), true},
      {"after which a new session still counts", 1.0, true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    b.put(b.record(2) + 12, s.time);
    EXPECT_EQ(decodeLmu(b.bytes, d, last), s.fresh);
    for (int k = 1; k < kValueSlots; ++k) ASSERT_TRUE(std::isfinite(d.values[k])) << k;
  }
}

}  // namespace
}  // namespace vr::sources
