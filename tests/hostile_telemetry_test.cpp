// Hostile telemetry end to end: a game that sends NaN or an infinity never
// moves the rig. Each UDP case plays the game on loopback (its process too,
// where detection looks for one), lets the engine find and read it with its
// real reader on a clock that never really sleeps, then switches one field
// of the same datagram to a non-finite value; MSFS 2020 sends its dispatch
// records through our stand-in of the SimConnect library. Every output, frame byte, pose
// value and snapshot must stay finite, every axis keep its last output, and
// the log get one line for the connection.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/error_log.h"
#include "cueing/cue_computation.h"
#include "engine/motion_engine.h"
#include "engine/testing/fast_clock.h"
#include "platform/shared_memory.h"
#include "sources/testing/game_fixtures.h"
#include "sources/testing/loopback_sender.h"
#include "tests/simconnect_double/sim_channel.h"

namespace vr::engine {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void putF32(Bytes& b, std::size_t at, double v) {
  const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// --- the games' datagrams; `i` makes each one differ, so the telemetry is
// --- live, and `bad` (when not finite) replaces one field.

Bytes dirtRally2(int i, double bad) {
  Bytes b(96, 0);
  putF32(b, 24, 0.10 + 0.001 * i);                              // lateral g
  putF32(b, 28, -0.20);                                         // longitudinal g
  putF32(b, 32, 1.0);                                           // vertical g
  putF32(b, 48, std::isfinite(bad) ? 0.05 + 0.0001 * i : bad);  // pitch, rad
  putF32(b, 52, 0.01);                                          // pitch rate
  putF32(b, 60, -0.03);                                         // roll
  putF32(b, 64, 0.02);                                          // roll rate
  putF32(b, 84, 1.6);                                           // yaw
  putF32(b, 88, 0.04);                                          // yaw rate
  return b;
}

// Zero direction vectors: the angle formulas divide by a zero length.
Bytes wrc(int i, double bad) {
  Bytes b(128, 0);
  putF32(b, 61, 20.0 + 0.01 * i);  // speeds
  putF32(b, 65, 1.0);
  putF32(b, 73, 0.5);  // accelerations
  putF32(b, 77, 1.5 + 0.001 * i);
  putF32(b, 81, -0.3);
  if (std::isfinite(bad)) {
    const float yaw = 0.001f * static_cast<float>(i);
    putF32(b, 85, std::cos(yaw));  // body x
    putF32(b, 89, std::sin(yaw));
    putF32(b, 97, -std::sin(yaw));  // body y
    putF32(b, 101, std::cos(yaw));
    putF32(b, 109, 0.02);  // forward, slightly pitched
    putF32(b, 113, 0.01);
    putF32(b, 117, 1.0);
  }
  return b;
}

Bytes xplaneRecord(Bytes b, int set, std::initializer_list<double> values) {
  const std::size_t at = b.size();
  b.resize(at + 36, 0);
  b[at] = static_cast<std::uint8_t>(set);
  int k = 0;
  for (double v : values) putF32(b, at + 4 + 4 * k++, v);
  return b;
}

Bytes xplane(int i, double badLateral, double badPitch) {
  Bytes b = {'D', 'A', 'T', 'A', 0};
  b = xplaneRecord(b, 17, {std::isfinite(badPitch) ? 2.0 + 0.001 * i : badPitch, -1.0, 90.0});
  b = xplaneRecord(
      b, 135,
      {std::isfinite(badLateral) ? 0.05 + 0.0001 * i : badLateral, 9.8, 0.1, 0.3, -0.2, 0.1});
  return b;
}

Bytes f1(int i, double badGForce) {
  Bytes b(1349, 0);
  b[0] = 2023 & 0xFF;
  b[1] = 2023 >> 8;
  b[27] = 0;  // player car 0
  const std::size_t at = 29;
  putF32(b, at + 36, std::isfinite(badGForce) ? 0.3 + 0.001 * i : badGForce);  // lateral g
  putF32(b, at + 40, -0.1);
  putF32(b, at + 44, 0.05);
  putF32(b, at + 48, 0.2);    // yaw
  putF32(b, at + 52, 0.01);   // pitch
  putF32(b, at + 56, -0.02);  // roll
  return b;
}

// An object data record of request 0 as the simulator sends it.
Bytes simConnect(int i, double bad) {
  simdouble::AircraftState a;
  a.accelBody[0] = std::isfinite(bad) ? 0.4 + 0.001 * i : bad;  // lateral
  a.accelBody[1] = 0.2;
  a.accelBody[2] = -0.3;
  a.rotVelocityBody[0] = 0.01;
  a.rotVelocityBody[2] = -0.02;
  a.bank = 0.03;
  a.pitch = 0.04;
  return simdouble::objectDataRecord(0, a);
}

struct Case {
  const char* name;
  const char* game;                          // display name, as the log line gives it
  int port;                                  // 0: SimConnect, through our stand-in of its library
  const char* process;                       // executable detection looks for, or null
  std::function<Bytes(int, bool)> datagram;  // (i, hostile)
};

const Case kCases[] = {
    {"WrcZeroVectors", "WRC23", 20788, nullptr,
     [](int i, bool h) { return wrc(i, h ? kNaN : 0.0); }},
    {"XPlaneNaNInSet135", "Xplane", 4321, "X-Plane.exe",
     [](int i, bool h) { return xplane(i, h ? kNaN : 0.0, 0.0); }},
    {"XPlaneInfinityInSet17", "Xplane", 4321, "X-Plane.exe",
     [](int i, bool h) { return xplane(i, 0.0, h ? kInf : 0.0); }},
    {"DirtRally2NaNPitch", "DirtRally2", 20778, nullptr,
     [](int i, bool h) { return dirtRally2(i, h ? kNaN : 0.0); }},
    {"F1InfiniteGForce", "F1-2023-24", 20777, "F1_23.exe",
     [](int i, bool h) { return f1(i, h ? kInf : 0.0); }},
    {"SimConnectNaNRecord", "MSFS2020", 0, "FlightSimulator.exe",
     [](int i, bool h) { return simConnect(i, h ? kNaN : 0.0); }},
};

int logLinesAbout(const std::string& game) {
  std::ifstream in(base::ErrorLog::logFolder() + "/errorlog.txt");
  std::string line;
  int n = 0;
  const std::string needle = "Telemetry of " + game + " is not a finite number in slot ";
  while (std::getline(in, line))
    if (line.find(needle) != std::string::npos) ++n;
  return n;
}

double doubleAt(const unsigned char* p) {
  double d;
  std::memcpy(&d, p, 8);  // little-endian on both systems we build for
  return d;
}

void expectAllFinite(const MotionEngine& e, const unsigned char* pose, const std::string& where) {
  const GameData& d = e.gameSources.data;
  for (int k = 0; k < kValueSlots; ++k)
    EXPECT_TRUE(std::isfinite(d.values[k])) << where << " slot " << k;
  for (int a = 0; a < kAxes; ++a) {
    EXPECT_TRUE(std::isfinite(d.cueOutput[a])) << where << " output " << a;
    EXPECT_TRUE(std::isfinite(d.airCues[a])) << where << " air cue " << a;
    EXPECT_TRUE(std::isfinite(d.groundCues[a])) << where << " ground cue " << a;
    EXPECT_TRUE(std::isfinite(e.positionSnapshot.v[a])) << where << " snapshot " << a;
  }
  EXPECT_TRUE(std::isfinite(d.timeFrame) && std::isfinite(d.gameTime) &&
              std::isfinite(d.gameTimeStep))
      << where;
  for (int i = 0; i < 6; ++i) {
    float f;
    std::memcpy(&f, e.controllerFrame + 2 + 4 * i, 4);
    EXPECT_TRUE(std::isfinite(f)) << where << " frame axis " << i;
    EXPECT_TRUE(std::isfinite(doubleAt(pose + 8 * i))) << where << " pose axis " << i;
  }
}

class HostileTelemetry : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    e.rigPose.rigPoseName = std::string("Local\\vr_hostile_") + GetParam().name;
    e.setMotionsystemready(1);
    e.fade.fadeTime = 1.0;  // the fade settles within a tick
    auto ctx = e.cueContext();
    // Every rig axis follows its channel; the input limits are far away, so
    // a NaN clamped into one would show as a jump to 1000.
    for (int axis = 0; axis <= 9; ++axis) {
      ASSERT_TRUE(cueing::installFilterString(ctx, 0, axis, "VALUE"));
      ASSERT_TRUE(cueing::installFilterString(ctx, 1, axis, "VALUE"));
    }
    for (unsigned axis = 0; axis < cueing::kClampedAxes; ++axis)
      cueing::setInputDofLimit(e.inputLimits, axis, -1000, 1000);
    for (int axis = 0; axis < 6; ++axis) cueing::setRigDofLimit(e.rigLimits, axis, -1000, 1000);
    cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, true);
    cueing::setFilterMotionCancel(e.rigPose, e.motionCancelActive, 1.0);
    ASSERT_TRUE(poseBlock.openExisting(e.rigPose.rigPoseName, false));
    pose = static_cast<const unsigned char*>(poseBlock.mapView(512, false));
    ASSERT_NE(pose, nullptr);
  }
  void TearDown() override {
    dropGameSource(e);  // gives the game's port back
    sim.close();
    cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, false);
  }

  // Finds and connects the game through detection, as the loop does.
  void connect(const Case& c) {
    if (c.port == 0) ASSERT_TRUE(sim.create());
    if (c.process) {
      game = std::make_unique<sources::testing::GameProcess>(c.process, VR_IDLE_EXE);
      ASSERT_TRUE(game->listed()) << c.process;
    }
    if (c.port == 0) {
      for (int i = 0; i < 200 && !e.gameConnected; ++i) gameSourceTick(e);
    } else {
      sources::testing::UdpSender playing(static_cast<std::uint16_t>(c.port), c.datagram(0, false));
      for (int i = 0; i < 200 && !e.gameConnected; ++i) gameSourceTick(e);
    }
    ASSERT_TRUE(e.gameConnected);
    ASSERT_STREQ(gameName().c_str(), c.game);
    // Take whatever the sender thread left waiting.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (int i = 0; i < 20; ++i) gameSourceTick(e);
  }

  // One datagram (or record) of the game, then the tick that reads it.
  void step(const Case& c, int i, bool hostile) {
    const Bytes b = c.datagram(i, hostile);
    SCOPED_TRACE(i);
    if (c.port == 0)
      sim.publish(b);
    else
      sender.send(c.port, b);
    // Loopback and the double's ring deliver at once; under Wine allow the
    // socket a moment.
    for (int tries = 0; tries < 50; ++tries) {
      gameSourceTick(e);
      if (e.staleTicks == 0) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FAIL() << "datagram " << i << " was not read";
  }

  std::string gameName() {
    char name[sources::kGameNameCapacity];
    e.gameSources.gameName(name);
    return name;
  }

  MotionEngine e{testing::kFastClock};
  platform::SharedMemory poseBlock;
  const unsigned char* pose = nullptr;
  sources::testing::LoopbackSender sender;
  simdouble::SimHost sim;
  std::unique_ptr<sources::testing::GameProcess> game;
};

TEST_P(HostileTelemetry, NonFiniteFieldsHoldEveryAxisAndLogOnce) {
  const Case& c = GetParam();
  const int linesBefore = logLinesAbout(c.game);
  connect(c);
  if (HasFatalFailure()) return;
  for (int i = 1; i <= 40; ++i) step(c, i, false);
  const GameData& d = e.gameSources.data;
  double lastOutput[kAxes];
  std::memcpy(lastOutput, d.cueOutput, sizeof lastOutput);
  std::uint8_t lastFrame[36];
  std::memcpy(lastFrame, e.controllerFrame, sizeof lastFrame);
  ASSERT_NE(lastOutput[0], 0.0) << "the live telemetry drives sway";
  expectAllFinite(e, pose, "live");

  // The last live datagram with one field made non-finite, past the
  // frozen-telemetry threshold: the held telemetry looks frozen.
  for (int i = 41; i <= 340 && !HasFailure(); ++i) {
    step(c, 40, true);
    expectAllFinite(e, pose, "hostile datagram " + std::to_string(i));
    for (int a = 0; a <= 10; ++a)
      ASSERT_EQ(d.cueOutput[a], lastOutput[a]) << "axis " << a << " tick " << i;
    ASSERT_EQ(std::memcmp(e.controllerFrame, lastFrame, 36), 0) << "tick " << i;
  }
  EXPECT_GT(e.frozenTicks, 250);
  EXPECT_EQ(logLinesAbout(c.game), linesBefore + 1);

  // Live again: the axes move on.
  for (int i = 341; i <= 345; ++i) step(c, i, false);
  EXPECT_NE(d.cueOutput[0], lastOutput[0]);
  expectAllFinite(e, pose, "live again");
}

INSTANTIATE_TEST_SUITE_P(Games, HostileTelemetry, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vr::engine
