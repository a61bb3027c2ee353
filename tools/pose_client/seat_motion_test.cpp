// The client's reading of a pose: each axis alone moves the seat the way
// the block's signs say, the translation is read in the rotated frame and
// the rotations compose roll, then pitch, then yaw about fixed axes.
#include "tools/pose_client/seat_motion.h"

#include <gtest/gtest.h>

#include <bit>

namespace vr::pose_client {
namespace {

TEST(SeatMotion, EachAxisAndTheOrderOfTheRotations) {
  struct Case {
    const char* what;
    Pose pose;
    SeatMotion seat;
  } cases[] = {
      {"+sway: right", {10, 0, 0, 0, 0, 0}, {10, 0, 0, 0, 0, 0}},
      {"+surge: forward", {0, 10, 0, 0, 0, 0}, {0, 10, 0, 0, 0, 0}},
      {"+heave: up", {0, 0, 10, 0, 0, 0}, {0, 0, 10, 0, 0, 0}},
      {"+yaw: the seat turns left", {0, 0, 0, 10, 0, 0}, {0, 0, 0, -10, 0, 0}},
      {"+roll: right side down", {0, 0, 0, 0, 5, 0}, {0, 0, 0, 0, 0, -5}},
      {"+pitch: nose up", {0, 0, 0, 0, 0, 5}, {0, 0, 0, 0, 5, 0}},
      // Forward in the rig frame after the seat turned left by 90 degrees
      // is to the room's left.
      {"surge read in the rotated frame", {0, 10, 0, 90, 0, 0}, {-10, 0, 0, 90 * -1, 0, 0}},
      // Roll 90 first lays the seat on its right side; pitch 90 about the
      // room's x then points the nose straight up. Pitch first would point
      // the nose to the right instead.
      {"roll, then pitch", {0, 0, 0, 0, 90, 90}, {0, 0, 0, 0, 90, 0}},
  };
  for (const Case& c : cases) {
    const SeatMotion m = seatMotion(c.pose);
    EXPECT_NEAR(m.right, c.seat.right, 1e-9) << c.what;
    EXPECT_NEAR(m.forward, c.seat.forward, 1e-9) << c.what;
    EXPECT_NEAR(m.up, c.seat.up, 1e-9) << c.what;
    EXPECT_NEAR(m.noseUp, c.seat.noseUp, 1e-6) << c.what;
    if (std::abs(c.seat.noseUp) < 89) {
      EXPECT_NEAR(m.turnRight, c.seat.turnRight, 1e-9) << c.what;
      EXPECT_NEAR(m.leftSideDown, c.seat.leftSideDown, 1e-9) << c.what;
    }
  }
}

TEST(SeatMotion, TheBlockIsSixLittleEndianDoubles) {
  unsigned char block[48];
  const double v[6] = {1.5, -2, 36, -1.25, 6.04, -6.03};
  for (int i = 0; i < 6; ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(v[i]);
    for (int b = 0; b < 8; ++b) block[8 * i + b] = static_cast<unsigned char>(bits >> (8 * b));
  }
  const Pose p = decodePose(block);
  EXPECT_EQ(p.sway, 1.5);
  EXPECT_EQ(p.surge, -2);
  EXPECT_EQ(p.heave, 36);
  EXPECT_EQ(p.yaw, -1.25);
  EXPECT_EQ(p.roll, 6.04);
  EXPECT_EQ(p.pitch, -6.03);
}

}  // namespace
}  // namespace vr::pose_client
