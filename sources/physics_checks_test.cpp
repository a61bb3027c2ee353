// Two physical checks per game on what its decoder leaves in the record:
// standing still, level and on a slope, the gravity split leaves every
// *_accel channel near 0; and each rate channel has the sign of its
// angle's change. On the real captures in testdata where a game has one,
// otherwise on telemetry built from the game's published layout: standing
// still it sends what the layout says a car at rest sends (0 for
// accelerations without gravity, an accelerometer's reading for those with
// it), and turning about one axis at a time it sends that angle moving
// with its rate field, the one the decoder pairs with it, at the angle's
// rate of change. The table each check fills is printed for the issue's
// notes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/assetto_corsa_decoder.h"
#include "sources/beamng_decoder.h"
#include "sources/dirt_rally2_decoder.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/f1_decoder.h"
#include "sources/forza_decoder.h"
#include "sources/gravity.h"
#include "sources/il2_decoder.h"
#include "sources/iracing_decoder.h"
#include "sources/lfs_decoder.h"
#include "sources/nolimits2_decoder.h"
#include "sources/pcars2_decoder.h"
#include "sources/raceroom_decoder.h"
#include "sources/rbr_decoder.h"
#include "sources/rfactor2_decoder.h"
#include "sources/testing/ibt_file.h"
#include "sources/testing/motion_packets.h"
#include "sources/testing/nl2_replies.h"
#include "sources/testing/recorded_files.h"
#include "sources/truck_sim_decoder.h"

namespace vr::sources {
namespace {

using namespace base;
using Bytes = std::vector<std::uint8_t>;

constexpr double kDt = 1.0 / 60;
constexpr int kAccel[3] = {lateral_accel, longitu_accel, vertica_accel};
constexpr int kAngle[3] = {yaw_position, roll_position, pitch_position};
constexpr int kRate[3] = {yaw_speed, roll_speed, pitch_speed};
const char* const kAxis[3] = {"yaw", "roll", "pitch"};

// ---- what a check measures ----

struct RestResult {
  double mean[3] = {};  // the residual: mean *_accel over the standing records, m/s^2
  int records = 0;
};

RestResult atRest(const std::vector<GameData>& standing) {
  RestResult r;
  for (const GameData& d : standing)
    for (int k = 0; k < 3; ++k) r.mean[k] += d.values[kAccel[k]];
  r.records = static_cast<int>(standing.size());
  for (double& m : r.mean) m /= std::max(1, r.records);
  return r;
}

struct RateResult {
  int agree = 0, against = 0;
};

// Consecutive records kDt apart (or as given): each record whose angle
// moves and whose rate is not 0 votes. `toDeg` turns the channel's rate
// unit into deg/s. The angle's change is taken across the record, or, for
// a decoder that forms its rates from the last step, over that step
// (`backward`): at a turning point the two differences may disagree.
RateResult rateSigns(const std::vector<GameData>& seq, int axis, double dt, double toDeg = 1,
                     bool backward = false) {
  RateResult r;
  for (std::size_t i = 1; i + 1 < seq.size(); ++i) {
    const std::size_t to = backward ? i : i + 1;
    double change = seq[to].values[kAngle[axis]] - seq[i - 1].values[kAngle[axis]];
    while (change > 180) change -= 360;
    while (change < -180) change += 360;
    change /= (to - (i - 1)) * dt;
    const double w = seq[i].values[kRate[axis]] * toDeg;
    if (std::fabs(change) < 0.5 || std::fabs(w) < 0.5) continue;
    (change * w > 0 ? r.agree : r.against)++;
  }
  return r;
}

struct Row {
  std::string game, rest, rates;
  RestResult standing;
  RateResult signs[3];
  bool ratesChecked = true;
};
std::vector<Row>& table() {
  static std::vector<Row> rows;
  return rows;
}

void expectRow(Row row, double tolerance = 0.05) {
  SCOPED_TRACE(row.game);
  EXPECT_GT(row.standing.records, 0);
  for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(row.standing.mean[k]), tolerance) << "axis " << k;
  if (row.ratesChecked)
    for (int a = 0; a < 3; ++a) {
      EXPECT_GT(row.signs[a].agree, 0) << kAxis[a];
      EXPECT_EQ(row.signs[a].against, 0) << kAxis[a];
    }
  table().push_back(std::move(row));
}

// ---- stand-ins from the published layouts ----

// A game's telemetry as its layout places it: `write(bytes, angles, rates,
// standing)` sets the raw angle fields (yaw, roll, pitch, in the game's own
// units and senses), the rate field the decoder pairs with each, and the
// accelerations of a car standing still; `decode` runs the decoder as the
// reader does, split included.
struct StandIn {
  const char* game;
  std::size_t size;
  std::function<void(Bytes&, const double (&)[3], const double (&)[3])> write;
  std::function<bool(const Bytes&, GameData&)> decode;
};

template <class T>
void put(Bytes& b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}
void f(Bytes& b, std::size_t at, double v) { put(b, at, static_cast<float>(v)); }

Row checkStandIn(const StandIn& s) {
  Row row{s.game, "stand-in: published layout", "stand-in: one axis at a time"};
  std::vector<GameData> standing;
  for (const auto& angles :
       {std::array<double, 3>{0.3, 0, 0}, std::array<double, 3>{0.3, -0.05, 0.07}}) {
    Bytes b(s.size, 0);
    s.write(b, {angles[0], angles[1], angles[2]}, {0, 0, 0});
    GameData d;
    EXPECT_TRUE(s.decode(b, d)) << s.game;
    standing.push_back(d);
  }
  row.standing = atRest(standing);
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<GameData> seq;
    GameData d;
    for (int i = 0; i < 6; ++i) {
      double angles[3] = {0.3, -0.05, 0.07}, rates[3] = {0, 0, 0};
      angles[axis] += 0.4 * i * kDt;  // 0.4 rad/s
      rates[axis] = 0.4;
      Bytes b(s.size, 0);
      s.write(b, angles, rates);
      d.timeFrame = kDt * 1000;
      EXPECT_TRUE(s.decode(b, d)) << s.game;
      seq.push_back(d);
      // The other two rates stay 0.
      for (int o = 0; o < 3; ++o)
        if (o != axis) EXPECT_NEAR(d.values[kRate[o]], 0, 1e-9) << s.game << " " << kAxis[o];
    }
    row.signs[axis] = rateSigns(seq, axis, kDt);
  }
  return row;
}

StandIn assettoCorsa() {
  static std::int32_t acPacket = 0;
  return {"Assetto Corsa, EVO", kAcPhysicsSize,
          [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
            put<std::int32_t>(b, 0, ++acPacket);
            f(b, 208, a[0]), f(b, 216, a[1]), f(b, 212, a[2]);
            f(b, 300, r[0]), f(b, 304, r[1]), f(b, 296, r[2]);
          },
          [](const Bytes& b, GameData& d) {
            std::int32_t last = 0;
            return decodeAssettoCorsa(b, d, last);
          }};
}

std::vector<StandIn> standIns() {
  static std::uint32_t rbrSteps = 0;
  return {
      // Assetto Corsa's angular velocity is about the axes its heading,
      // pitch and roll turn about, in the same sense.
      assettoCorsa(),
      {"RaceRoom", kR3eSize,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         put(b, 176, a[0]), put(b, 184, a[1]), put(b, 168, a[2]);
         put(b, 248, r[0]), put(b, 256, r[1]), put(b, 240, r[2]);
       },
       [](const Bytes& b, GameData& d) { return decodeRaceRoom(b, d); }},
      {"Project CARS 2, AMS2", kPCars2Size,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         put<std::uint32_t>(b, 8, 2);
         f(b, 6908, a[0]), f(b, 6912, a[1]), f(b, 6916, a[2]);
         f(b, 6944, r[0]), f(b, 6948, r[1]), f(b, 6952, r[2]);
       },
       [](const Bytes& b, GameData& d) { return decodePCars2(b, d); }},
      {"truck simulator", kTruckSize,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         b[0] = 1;  // turns: the angles divided by a full turn
         const double turn = 2 * 3.14159265358979;
         f(b, 25, a[0] / turn), f(b, 33, a[1] / turn), f(b, 29, a[2] / turn);
         f(b, 85, r[0] / turn), f(b, 89, r[1] / turn), f(b, 81, r[2] / turn);
       },
       [](const Bytes& b, GameData& d) { return decodeTruckSim(b, d); }},
      {"DiRT Rally 2 (96-byte motion)", kDirtRally2Length,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         f(b, 84, a[0]), f(b, 60, a[1]), f(b, 48, a[2]);
         f(b, 88, r[0]), f(b, 64, r[1]), f(b, 52, r[2]);
       },
       [](const Bytes& b, GameData& d) { return decodeDirtRally2(b, d); }},
      {"BeamNG.drive", kBeamNgLength,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         std::memcpy(b.data(), "BNG1", 4);
         f(b, 60, a[0]), f(b, 52, a[1]), f(b, 56, a[2]);
         f(b, 72, r[0]), f(b, 64, r[1]), f(b, 68, r[2]);
       },
       [](const Bytes& b, GameData& d) {
         const bool ok = applyBeamNg(b, d);
         addGravity(d);
         return ok;
       }},
      {"Forza", kForzaSledLength,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         put<std::int32_t>(b, forza::kIsRaceOn, 1);
         f(b, forza::kYaw, a[0]), f(b, forza::kYaw + 8, a[1]), f(b, forza::kYaw + 4, a[2]);
         f(b, forza::kAngularVelocity + 4, r[0]), f(b, forza::kAngularVelocity + 8, r[1]);
         f(b, forza::kAngularVelocity, r[2]);
       },
       [](const Bytes& b, GameData& d) { return decodeForza(b, d); }},
      {"Live for Speed", kLfsLength,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         std::memcpy(b.data(), "LFST", 4);
         f(b, 24, a[0]), f(b, 32, a[1]), f(b, 28, a[2]);
         // the angular velocity about x (right), y (forward), z (up)
         f(b, 20, r[0]), f(b, 16, r[1]), f(b, 12, r[2]);
       },
       [](const Bytes& b, GameData& d) {
         const bool ok = applyLfs(b, d);
         addGravity(d);
         return ok;
       }},
      // rFactor 2's plug-in block (and Le Mans Ultimate's records, the same
      // layout): an orientation matrix turning the car's local axes (x
      // left, y up, z rear) into the world, and the rotation rate in those
      // local axes; turning about one local axis at rate w, the matrix is
      // M0 R(w t) and the rate field of that axis is w.
      {"rFactor 2, Le Mans Ultimate", kRFactor2Size,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         static double stamp = 0;
         put(b, 12, stamp += kDt);
         // yaw about y, then roll about z, then pitch about x
         const auto rot = [](int axis, double t, double m[3][3]) {
           const double c = std::cos(t), s = std::sin(t);
           const int i = (axis + 1) % 3, j = (axis + 2) % 3;
           for (int p = 0; p < 3; ++p)
             for (int q = 0; q < 3; ++q) m[p][q] = p == q;
           m[i][i] = c, m[i][j] = -s, m[j][i] = s, m[j][j] = c;
         };
         double y[3][3], z[3][3], x[3][3], yz[3][3], m[3][3];
         rot(1, a[0], y), rot(2, a[1], z), rot(0, a[2], x);
         for (int p = 0; p < 3; ++p)
           for (int q = 0; q < 3; ++q) {
             yz[p][q] = 0;
             for (int k = 0; k < 3; ++k) yz[p][q] += y[p][k] * z[k][q];
           }
         for (int p = 0; p < 3; ++p)
           for (int q = 0; q < 3; ++q) {
             m[p][q] = 0;
             for (int k = 0; k < 3; ++k) m[p][q] += yz[p][k] * x[k][q];
             put(b, 232 + 8 * (3 * p + q), m[p][q]);
           }
         put(b, 312, r[0]), put(b, 320, r[1]), put(b, 304, r[2]);
       },
       [](const Bytes& b, GameData& d) {
         static double last = 0;
         return decodeRFactor2(b, d, last);
       }},
      // IL-2 and RBR send an accelerometer's reading: standing still it is
      // gravity felt in their own frames.
      {"IL-2 Sturmovik", kIl2Length,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         testing::Il2Fields x;
         x.yaw = a[0], x.roll = a[1], x.pitch = a[2];
         x.spin[0] = r[1], x.spin[1] = r[0], x.spin[2] = r[2];
         x.accel[0] = kGravity * std::sin(x.pitch);
         x.accel[1] = kGravity * std::cos(x.pitch) * std::cos(x.roll);
         x.accel[2] = -kGravity * std::cos(x.pitch) * std::sin(x.roll);
         b = testing::il2Packet(x);
       },
       [](const Bytes& b, GameData& d) { return decodeIl2(b, d); }},
      {"Richard Burns Rally", kRbrLength,
       [](Bytes& b, const double(&a)[3], const double(&r)[3]) {
         testing::RbrFields x;
         x.steps = ++rbrSteps;
         x.yaw = a[0], x.roll = a[1], x.pitch = a[2];
         x.velocity[5] = r[0], x.velocity[3] = r[1], x.velocity[4] = r[2];
         x.accel[0] = -kGravity * std::sin(x.pitch);
         x.accel[1] = kGravity * std::cos(x.pitch) * std::sin(x.roll);
         x.accel[2] = kGravity * std::cos(x.pitch) * std::cos(x.roll);
         b = testing::rbrPacket(x);
       },
       [](const Bytes& b, GameData& d) {
         std::uint32_t last = 0;
         return decodeRbr(b, d, last);
       }},
  };
}

TEST(PhysicsChecks, StandInsFromThePublishedLayouts) {
  for (const StandIn& s : standIns()) expectRow(checkStandIn(s));
}

// F1 pairs angles and rates the layouts do not relate: its decoder takes
// the heading and roll with one sign and the rates about the same axes
// with the other, and nothing recorded shows which is the game's (no
// capture with moving frames). Shown in the table, not asserted.
TEST(PhysicsChecks, UnsettledPairingsAreShown) {
  StandIn f1{"F1 23/24/25", kF1MotionLength,
             [](Bytes& b, const double(&a)[3], const double(&)[3]) {
               put<std::uint16_t>(b, 0, 2024);
               b[27] = 0;
               f(b, 29 + 48, a[0]), f(b, 29 + 56, a[1]), f(b, 29 + 52, a[2]);
             },
             [](const Bytes& b, GameData& d) {
               const bool ok = applyF1(b, d);
               addGravity(d);
               return ok;
             }};
  Row row{f1.game, "capture: cars on the grid", "stand-in"};
  // The rates come in a second packet: the same scene's extended motion.
  for (int axis = 0; axis < 3; ++axis) {
    std::vector<GameData> seq;
    GameData d;
    for (int i = 0; i < 6; ++i) {
      double angles[3] = {0.3, -0.05, 0.07};
      angles[axis] += 0.4 * i * kDt;
      Bytes m(kF1MotionLength, 0), x(kF1MotionExLength24, 0);
      f1.write(m, angles, {0, 0, 0});
      put<std::uint16_t>(x, 0, 2024);
      const std::size_t rateAt[3] = {181, 173, 177};  // as the decoder pairs them
      f(x, rateAt[axis], 0.4);
      EXPECT_TRUE(f1.decode(m, d) && f1.decode(x, d));
      seq.push_back(d);
    }
    row.signs[axis] = rateSigns(seq, axis, kDt);
  }
  // Standing on the grid: every car of both recordings at about 0 g.
  std::vector<GameData> standing;
  for (const char* name : {"f1_maciejpedzich/2023-00.bin", "f1_maciejpedzich/2024-00.bin"}) {
    const Bytes b = testing::readTestdata(name);
    GameData d;
    ASSERT_TRUE(applyF1(b, d));
    addGravity(d);
    standing.push_back(d);
  }
  row.standing = atRest(standing);
  row.ratesChecked = false;
  EXPECT_EQ(row.signs[2].against, 0) << "pitch: both negated";
  expectRow(row, 0.3);
}

// ---- the captures ----

TEST(PhysicsChecks, IRacingRecordedSession) {
  testing::IbtFile file("iracing_ibt/valid_test_file.ibt");
  ASSERT_TRUE(file.valid());
  std::vector<std::uint8_t> copy(kIRacingCopySize);
  std::int32_t last = 0;
  std::vector<GameData> all, standing;
  for (std::int32_t r = 0; r < file.recordCount(); ++r) {
    GameData d;
    ASSERT_EQ(decodeIRacing(file.record(r), copy, last, d), IRacingRead::kNewBuffer);
    removeGravity(d);
    all.push_back(d);
    const double* v = d.values;
    if (r >= 20 && v[speed] < 0.02 && std::fabs(v[yaw_speed]) < 0.005 &&
        std::fabs(v[roll_speed]) < 0.005 && std::fabs(v[pitch_speed]) < 0.005)
      standing.push_back(d);
  }
  Row row{"iRacing", "capture: 390 records, on a slight slope", "capture"};
  row.standing = atRest(standing);
  for (int a = 0; a < 3; ++a) row.signs[a] = rateSigns(all, a, kDt, 180 / 3.141592653589793);
  expectRow(row);
}

TEST(PhysicsChecks, DirtRally2StandardOutputStandingAndLoggedStage) {
  Row row{"DiRT Rally 2 (standard output)", "capture: a standing car", "capture: logged stage"};
  int fields = 0;
  const Bytes b = testing::datagramFromFields("dr2_standing/standing_idle.txt",
                                              kDirtRally2StandardLength, fields);
  ASSERT_EQ(fields, 18);
  GameData d, previous;
  d.timeFrame = 1000;
  ASSERT_TRUE(decodeDirtRally2Standard(b, d, previous));
  row.standing = atRest({d});
  // The rates are the decoder's own differences of successive angles.
  const Bytes stage = testing::readTestdata("dr2_logger/dr2_reconstructed_20pkts_264B.bin");
  std::vector<GameData> seq;
  GameData s, p;
  for (std::size_t at = 0; at + kDirtRally2StandardLength <= stage.size();
       at += kDirtRally2StandardLength) {
    s.timeFrame = 1000 * kDt;
    decodeDirtRally2Standard({stage.data() + at, kDirtRally2StandardLength}, s, p);
    seq.push_back(s);
  }
  // The logged packets come at the game's own steps: a backward difference
  // is what the decoder formed, so every rate agrees with its change.
  for (int a = 0; a < 3; ++a)
    for (std::size_t i = 1; i < seq.size(); ++i) {
      double change = seq[i].values[kAngle[a]] - seq[i - 1].values[kAngle[a]];
      while (change > 180) change -= 360;
      while (change < -180) change += 360;
      const double w = seq[i].values[kRate[a]];
      if (std::fabs(change) < 1e-6 || std::fabs(w) < 1e-6) continue;
      (change * w > 0 ? row.signs[a].agree : row.signs[a].against)++;
    }
  expectRow(row, 0.11);
}

// The recorded ride (1,438 replies at about 60 a second): the lift hill
// (rows 144-484, a steady 28-degree climb) is the ride's standing still,
// nothing but gravity felt. The rates are the decoder's own, each its
// angle's change over the last step, and the check takes the same step.
TEST(PhysicsChecks, NoLimits2RecordedRide) {
  std::istringstream in(testing::readTestdataText("nl2_py_nl2telemetry/py_nl2telemetry_view.csv"));
  std::string line;
  std::getline(in, line);  // column names
  Nl2Motion m;
  GameData d;
  d.timeFrame = 1000 * kDt;
  std::vector<GameData> all, climbing;
  while (std::getline(in, line)) {
    double col[12];
    const char* p = line.c_str();
    for (double& c : col) {
      char* end;
      c = std::strtod(p, &end);
      p = *end == ',' ? end + 1 : end;
    }
    const int row = static_cast<int>(col[0]);
    testing::Fields fields;
    fields.frame = row + 1;
    for (int i = 0; i < 4; ++i) fields.q[i] = static_cast<float>(col[4 + i]);
    fields.speed = static_cast<float>(col[8]);
    for (int i = 0; i < 3; ++i) fields.g[i] = static_cast<float>(col[9 + i]);
    const Bytes r = testing::reply(fields);
    ASSERT_TRUE(decodeNl2Reply(r, m, d)) << row;
    all.push_back(d);
    if (row >= 144 && row <= 484) climbing.push_back(d);
  }
  Row row{"NoLimits 2", "capture: the lift hill", "capture: the ride"};
  row.standing = atRest(climbing);
  for (int a = 0; a < 3; ++a) row.signs[a] = rateSigns(all, a, kDt, 1, true);
  expectRow(row);
}

void printTable() {
  std::printf(
      "\n| game | at rest: evidence (records) | residual lateral, longitudinal, vertical accel "
      "(m/s^2) | rates: evidence | yaw | roll | pitch |\n|---|---|---|---|---|---|---|\n");
  for (const Row& r : table()) {
    std::printf("| %s | %s (%d) | %.4f, %.4f, %.4f | %s |", r.game.c_str(), r.rest.c_str(),
                r.standing.records, r.standing.mean[0], r.standing.mean[1], r.standing.mean[2],
                r.rates.c_str());
    for (const RateResult& s : r.signs) std::printf(" %d agree, %d against |", s.agree, s.against);
    std::printf("\n");
  }
}

struct PrintAtEnd : ::testing::Environment {
  void TearDown() override { printTable(); }
};
const auto* const kPrinter = ::testing::AddGlobalTestEnvironment(new PrintAtEnd);

}  // namespace
}  // namespace vr::sources
