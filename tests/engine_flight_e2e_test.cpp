// The whole engine as a host sees it: the library loaded by name, a filter
// installed, the game-source loop started, and gamesim flying the scripted
// flight as X-Plane (UDP datagrams) or MSFS (the SimConnect double, loaded
// by the engine in this process). Natively and under Wine.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/testing/wait_for.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/testing/gamesim_process.h"

namespace vr {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using platform::testing::waitFor;

// The exports this test drives, resolved from the library by name.
struct Engine {
  platform::DynamicLibrary lib;
  void (*start)();
  void (*stop)();
  void (*ready)(int);
  int (*install)(int, int, const char*);
  void (*inputLimits)(unsigned, double, double);
  int (*gameId)();
  void (*gameName)(char*);
  void (*gameData)(double**, int*);
  void (*cueData)(int, double**, int*);
  int (*activeProfile)();
  double (*groundStatus)();
  void (*outputData)(unsigned char*);
  void (*rigLimits)(int, double, double);

  template <class F>
  void get(F& f, const char* name) {
    f = reinterpret_cast<F>(lib.symbol(name));
    ASSERT_NE(f, nullptr) << name;
  }
  void load() {
    ASSERT_TRUE(lib.open(platform::libraryFileName("vellorapid")));
    get(start, "startGamesource_Thread");
    get(stop, "stopGamesource_Thread");
    get(ready, "setMotionsystemready");
    get(install, "setcheckFilterstring");
    get(inputLimits, "SetInputDofLimitValue");
    get(gameId, "getGameID");
    get(gameName, "getGameName");
    get(gameData, "getGameData");
    get(cueData, "getMotionCueData");
    get(activeProfile, "getactiveProfil");
    get(groundStatus, "getProfilGrdTransitionStatus");
    get(outputData, "getOutputData");
    get(rigLimits, "SetRigDofLimitValue");
  }
  std::string name() {
    char buf[32] = {};
    gameName(buf);
    return buf;
  }
};

class EngineFlight : public ::testing::Test {
 protected:
  void SetUp() override {
    e.load();
    if (HasFatalFailure()) return;
    double* v = nullptr;
    int n = 0;
    e.gameData(&v, &n);
    values = v;
    e.cueData(0, &airCues, &n);
  }
  void TearDown() override {
    if (e.stop) e.stop();
    if (e.ready) e.ready(0);
  }
  Engine e;
  const double* values = nullptr;
  double* airCues = nullptr;
};

TEST_F(EngineFlight, XPlaneIsFoundReadCuedAndDroppedWhenItStops) {
  // Roll attitude (axis 8, not clamped) doubled; roll speed (axis 4) through
  // the input limits.
  ASSERT_EQ(e.install(0, 8, "GAIN(VALUE;2)"), 1);
  ASSERT_EQ(e.install(0, 4, "VALUE"), 1);
  e.inputLimits(4, -1, 1);
  e.rigLimits(4, -0.5, 0.5);
  e.ready(1);
  unsigned char frame[36];
  e.outputData(frame);
  EXPECT_EQ(std::vector<unsigned char>(frame, frame + 36), std::vector<unsigned char>(36, 0));
  gamesim::GameSimProcess sim(VR_GAMESIM_EXE, "xplane", "X-Plane.exe", 37);
  ASSERT_TRUE(sim.running());
  e.start();
  ASSERT_TRUE(waitFor([&] { return e.gameId() == 0; }, 10s));
  EXPECT_EQ(e.name(), "Xplane");

  // The steady part of the banked turn.
  const gamesim::FlightState turn = gamesim::flightAt(40);
  ASSERT_TRUE(waitFor([&] { return std::fabs(values[16] - turn.rollDeg) < 0.01; }))
      << "roll " << values[16];
  EXPECT_NEAR(values[19], turn.pitchDeg, 0.01);
  EXPECT_NEAR(values[14], turn.yawRateDeg, 0.01);
  // Lateral, longitudinal, vertical: with gravity = without + gravity component.
  for (int withGravity : {3, 7, 11})
    EXPECT_NEAR(values[withGravity], values[withGravity - 1] + values[withGravity + 1], 1e-6)
        << withGravity;
  EXPECT_GT(values[12], 8.0);  // most of g is vertical in a 25 degree bank
  // The cues follow the installed filters (the output fade does not touch
  // the profile cue arrays).
  EXPECT_TRUE(waitFor([&] { return std::fabs(airCues[8] - 2 * turn.rollDeg) < 0.05; }))
      << airCues[8];
  EXPECT_TRUE(waitFor(
      [&] { return std::fabs(airCues[4] - std::fmax(-1.0, std::fmin(1.0, values[17]))) < 1e-6; },
      std::chrono::seconds(10)));

  // The controller frame of the tick: the roll cue, far beyond the rig
  // limits in this turn, arrives limited by them.
  double* cueOutput = nullptr;
  int count = 0;
  e.cueData(2, &cueOutput, &count);
  auto rollInFrame = [&] {
    e.outputData(frame);
    float roll;
    std::memcpy(&roll, frame + 18, 4);  // little-endian, as this machine
    return roll;
  };
  EXPECT_TRUE(waitFor(
      [&] {
        const float roll = rollInFrame();
        const double want = std::fmax(-0.5, std::fmin(0.5, cueOutput[4]));
        return frame[0] == 0xFC && std::fabs(roll - want) < 1e-3 && want != 0.0;
      },
      6s))
      << rollInFrame() << " " << cueOutput[4];
  EXPECT_EQ(frame[1], 0xFC);
  EXPECT_EQ(frame[34], 0x0A);
  EXPECT_EQ(frame[35], 0x0D);

  // Silence: dropped after 1001 ticks without new data, about 2 s.
  ASSERT_TRUE(sim.stop());
  const auto stopped = Clock::now();
  ASSERT_TRUE(waitFor([&] { return e.gameId() == -1; }, 15s));
  const double after = std::chrono::duration<double>(Clock::now() - stopped).count();
  EXPECT_GT(after, 1.5);
  EXPECT_EQ(e.name(), "No Game online");
  EXPECT_EQ(e.activeProfile(), 0);
}

TEST_F(EngineFlight, MsfsLandingRampsToTheGroundProfileAndQuitDropsIt) {
  ASSERT_EQ(e.install(1, 8, "VALUE"), 1);
  e.ready(1);
  gamesim::GameSimProcess sim(VR_GAMESIM_EXE, "msfs2020", "FlightSimulator.exe", 52);
  ASSERT_TRUE(sim.running());
  e.start();
  ASSERT_TRUE(waitFor([&] { return e.gameId() == 2; }, 10s));
  EXPECT_EQ(e.name(), "MSFS2020");
  // Airborne on the approach, then the touch-down at 58 s switches to the
  // ground profile, ramped over 100 ticks.
  EXPECT_TRUE(waitFor([&] { return e.activeProfile() == 0; }));
  ASSERT_TRUE(waitFor([&] { return e.activeProfile() == 1; }, 12s));
  EXPECT_TRUE(waitFor([&] { return e.groundStatus() == 100.0; }));

  // gamesim's end sends the quit record; with the connection closed the
  // reads bring nothing new and the game is dropped.
  ASSERT_TRUE(sim.stop());
  ASSERT_TRUE(waitFor([&] { return e.gameId() == -1; }, 15s));
  EXPECT_EQ(e.activeProfile(), 0);
}

}  // namespace
}  // namespace vr
