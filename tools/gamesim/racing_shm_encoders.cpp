// The fixed-offset racing blocks: Assetto Corsa's physics (and graphics)
// blocks, RaceRoom's "$R3E", Project CARS 2's "$pcars2$" and the truck
// simulator plug-in's block, each written where the game writes it.
#include <cmath>

#include "tools/gamesim/racing_encoders.h"

namespace vr::gamesim {

namespace {

using namespace base;

constexpr double kAcG = 9.81;  // Assetto Corsa's g

double rad(double deg) { return degToRad(deg); }

// Shared by both Assetto Corsa encoders, so a changed offset or sign moves both games. It takes
// the physics block alone and writes up to byte 580 of its 712.
void assettoCorsaPhysics(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> b) {
  const double* v = c.values;
  putI32(b, 0, static_cast<std::int32_t>(frame + 1));  // packet id: a new one each frame
  putF32(b, 8, 0.5);                                   // gas
  // The channel is in m/s: 10 becomes 36.
  putF32(b, 28, v[speed] * 3.6);                       // km/h
  // From m/s² to g, with only the vertical axis turned over: 9.81 lateral gives 1, 9.81 vertical
  // gives -1.
  putF32(b, 44, v[lateral_accel] / kAcG);
  putF32(b, 48, -v[vertica_accel] / kAcG);
  putF32(b, 52, v[longitu_accel] / kAcG);
  // Wrapped in degrees before the sign turns: 270 folds to -90 and is written as +1.5708.
  putF32(b, 208, -rad(wrapDeg(v[yaw_position])));
  putF32(b, 212, rad(v[pitch_position]));
  putF32(b, 216, -rad(v[roll_position]));
  putF32(b, 296, rad(v[pitch_speed]));
  putF32(b, 300, -rad(v[yaw_speed]));  // the game's rates turn as its heading and roll
  putF32(b, 304, -rad(v[roll_speed]));
  putF32(b, 568, v[lateral_speed]);
  putF32(b, 572, v[vertica_speed]);
  putF32(b, 576, v[longitu_speed]);
}

void assettoCorsa(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> views[2]) {
  assettoCorsaPhysics(c, frame, views[0]);
  // The same number as the physics packet id, so both blocks advance together.
  putI32(views[1], 0, static_cast<std::int32_t>(frame + 1));
  putI32(views[1], 4, 2);  // status: live
}

void assettoCorsaEvo(const GameData& c, std::uint32_t frame, std::span<std::uint8_t> views[2]) {
  // This encoder declares one block, so views[1] is empty and must not be touched.
  assettoCorsaPhysics(c, frame, views[0]);
}

void raceRoom(const GameData& c, std::uint32_t, std::span<std::uint8_t> views[2]) {
  const double* v = c.values;
  std::span<std::uint8_t> b = views[0];
  putI32(b, 0, 2);   // version major
  putI32(b, 16, 0);  // not paused
  putI32(b, 20, 0);  // not in the menus
  putI32(b, 24, 0);  // not a replay
  // This block's lateral and longitudinal axes run against the engine's, for speeds and
  // accelerations alike; vertical keeps its sign.
  putF64(b, 96, -v[lateral_speed]);
  putF64(b, 104, v[vertica_speed]);
  putF64(b, 112, -v[longitu_speed]);
  putF64(b, 144, -v[lateral_accel]);
  putF64(b, 152, v[vertica_accel]);
  putF64(b, 160, -v[longitu_accel]);
  putF64(b, 168, rad(v[pitch_position]));
  // Of the three angles only yaw turns its sign, and its acceleration and rate below must turn
  // with it.
  putF64(b, 176, -rad(wrapDeg(v[yaw_position])));
  putF64(b, 184, rad(v[roll_position]));
  // Angular accelerations come before the rates here, each group in the order pitch, yaw, roll.
  putF64(b, 216, rad(v[pitch_accel]));
  putF64(b, 224, -rad(v[yaw_accel]));
  putF64(b, 232, rad(v[roll_accel]));
  putF64(b, 240, rad(v[pitch_speed]));
  putF64(b, 248, -rad(v[yaw_speed]));
  putF64(b, 256, rad(v[roll_speed]));
}

void pcars2(const GameData& c, std::uint32_t, std::span<std::uint8_t> views[2]) {
  const double* v = c.values;
  std::span<std::uint8_t> b = views[0];
  putI32(b, 0, 9);  // version
  putI32(b, 8, 2);  // game state: playing
  // The angles run yaw, roll, pitch and the vectors lateral, longitudinal, vertical, unlike the
  // other blocks here, so lines cannot be copied across unchanged. Only yaw and its rate change
  // sign.
  putF32(b, 6908, -rad(wrapDeg(v[yaw_position])));
  putF32(b, 6912, rad(v[roll_position]));
  putF32(b, 6916, rad(v[pitch_position]));
  putF32(b, 6920, v[lateral_speed]);
  putF32(b, 6924, v[longitu_speed]);
  putF32(b, 6928, v[vertica_speed]);
  putF32(b, 6944, -rad(v[yaw_speed]));
  putF32(b, 6948, rad(v[roll_speed]));
  putF32(b, 6952, rad(v[pitch_speed]));
  putF32(b, 6956, v[lateral_accel]);
  putF32(b, 6960, v[longitu_accel]);
  putF32(b, 6964, v[vertica_accel]);
}

// The plug-in's packed record: angles and rates in turns, the heading in
// 0..1.
void truckSim(const GameData& c, std::uint32_t, std::span<std::uint8_t> views[2]) {
  const double* v = c.values;
  std::span<std::uint8_t> b = views[0];
  // A single byte, written directly; the floats after it sit at odd offsets, which is why they go
  // through byte-offset stores.
  b[0] = 1;  // running
  // fmod keeps the sign of its input, so negatives are lifted by a turn: -90 becomes 270 and is
  // sent as 0.75, while 450 becomes 90 and is sent as 0.25.
  double heading = std::fmod(v[yaw_position], 360.0);
  if (heading < 0) heading += 360;
  putF32(b, 25, heading / 360);
  putF32(b, 29, v[pitch_position] / 360);
  // Roll is negated here and so are its rate and acceleration below; yaw and pitch keep their
  // signs throughout.
  putF32(b, 33, -v[roll_position] / 360);
  putF32(b, 41, v[speed]);
  putF32(b, 45, v[rpm]);
  putF32(b, 69, v[lateral_speed]);
  putF32(b, 73, v[vertica_speed]);
  putF32(b, 77, -v[longitu_speed]);
  // Degrees per second to turns per second: 90 becomes 0.25.
  putF32(b, 81, v[pitch_speed] / 360);
  putF32(b, 85, v[yaw_speed] / 360);
  putF32(b, 89, -v[roll_speed] / 360);
  putF32(b, 93, v[lateral_accel]);
  putF32(b, 97, v[vertica_accel]);
  putF32(b, 101, -v[longitu_accel]);
  putF32(b, 105, v[pitch_accel] / 360);
  putF32(b, 109, v[yaw_accel] / 360);
  putF32(b, 113, -v[roll_accel] / 360);
}

}  // namespace

// The block order is the order of the views that assettoCorsa() receives: physics, then graphics.
// The carried flags must match what the writer stores.
const RacingEncoder assettoCorsaEncoder{
    .blocks = {{"Local\\acpmf_physics", 712}, {"Local\\acpmf_graphics", 1320}},
    .write = assettoCorsa,
    .carried = kAngles | kAccels | kSpeeds | kRates | kSpeed};
const RacingEncoder assettoCorsaEvoEncoder{
    .blocks = {{"Local\\acpmf_physics", 712}},
    .write = assettoCorsaEvo,
    .carried = kAngles | kAccels | kSpeeds | kRates | kSpeed};
// raceRoom() stores no speed of its own; kSpeed holds because the three body speeds give it as
// their length.
const RacingEncoder raceRoomEncoder{
    .blocks = {{"$R3E", 39320}},
    .write = raceRoom,
    .carried = kAngles | kAccels | kSpeeds | kRates | kAngularAccels | kSpeed};
// No kAngularAccels, as pcars2() writes none.
const RacingEncoder pcars2Encoder{.blocks = {{"$pcars2$", 20700}},
                                  .write = pcars2,
                                  .carried = kAngles | kAccels | kSpeeds | kRates | kSpeed};
// kCarSpeed instead of kSpeed, because truckSim() sends rpm beside the speed.
const RacingEncoder truckSimEncoder{
    .blocks = {{"SCSTelemetryExample", 177}},
    .write = truckSim,
    .carried = kAngles | kAccels | kSpeeds | kRates | kAngularAccels | kCarSpeed};

}  // namespace vr::gamesim
