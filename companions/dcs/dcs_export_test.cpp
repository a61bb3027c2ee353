// The DCS export script end to end: Debian's lua5.1 with LuaSocket runs the
// script inside our stand-in DCS (testing/dcs_standin.lua: the Lo*
// functions of a scripted flight, another tool's export already in
// Export.lua), listed as "DCS.exe"; the engine's game sources detect it,
// connect and read the datagrams, and the channels match the flight. Native
// only: the script is the same file DCS runs on Windows.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "platform/testing/named_process.h"
#include "sources/dcs_reader.h"
#include "sources/game_source_set.h"
#include "tools/gamesim/testing/source_set_runs.h"

namespace vr::companions {
namespace {

namespace fs = std::filesystem;
using namespace base;

constexpr double kG = 9.80665;
constexpr double kPi = 3.14159265358979;
constexpr double kRad = kPi / 180;
double deg(double r) { return r / kPi * 180; }

// The stand-in DCS under the game's executable name: the interpreter
// copied to "DCS.exe", the script and its one line in a Saved Games folder.
class StandInDcs : public platform::testing::NamedProcess {
 public:
  explicit StandInDcs(const std::string& scenario) : NamedProcess(VR_LUA, "DCS.exe") {
    fs::create_directories(dir() / "Scripts");
    for (const char* f : {"Export.lua", "VellorapidExport.lua"})
      fs::copy_file(fs::path(VR_DCS_DIR) / f, dir() / "Scripts" / f);
    start({std::string(VR_DCS_DIR) + "/testing/dcs_standin.lua", scenario, dir().string(),
           stopFile().string()});
  }
  fs::path stopFile() const { return dir() / "stop"; }
  // Ends the mission; the stand-in's status (0: the other tool's export
  // was called once per frame, and nothing was sent where nothing may be).
  int stop() {
    std::ofstream(stopFile()) << "stop\n";
    if (!waitListed(false, std::chrono::seconds(5))) return -1;
    return exitStatus();
  }
};

// The stand-in's flights (the same numbers as in dcs_standin.lua), in the
// aircraft's own axes: what the engine must read at model time t.
struct Flight {
  const char* scenario;
  double psi0Deg, thetaDeg, phiDeg, speed, betaDeg, alphaDeg, aRight, omega;
  double headingTolDeg;  // the hostile flight sends the previous frame's heading every other frame
};
constexpr double kT0 = 10;
const double kTurnOmega = kG * std::tan(30 * kRad) / 150;
const Flight kTurn{"turn", 40, 0, 30, 150, 0, 0, 0, kTurnOmega, 1e-3};
const Flight kClimb{"climb", 250, 10, 0, 120, 0, 4, 0, 0, 1e-3};
const Flight kSkid{"skid", 90, 0, 0, 60, 5, 0, 2.0, 2.0 / 60, 1e-3};
const Flight kHostile{"hostile", 40, 0, 30, 150, 0, 0, 0, kTurnOmega, 0.05};

void expectFlight(const Flight& f, const GameData& d) {
  const double* v = d.values;
  const double th = f.thetaDeg * kRad, ph = f.phiDeg * kRad;
  const double t = d.gameTime;
  ASSERT_GT(t, kT0);
  // Felt forces: a steady turn's load factor, a climb's share of gravity
  // along the nose, the skid's side force.
  double fwdG = 0, upG = 1, rightG = f.aRight / kG;
  if (f.omega != 0 && f.aRight == 0) upG = 1 / std::cos(ph);
  if (f.omega == 0) fwdG = std::sin(th), upG = std::cos(th) * std::cos(ph);
  const double tol = 1e-4;
  EXPECT_NEAR(v[longitu_accel_g], fwdG * kG, tol);
  EXPECT_NEAR(v[lateral_accel_g], rightG * kG, tol);
  EXPECT_NEAR(v[vertica_accel_g], upG * kG, tol);
  // Body speeds: the path alpha below and beta left of the nose.
  const double a = f.alphaDeg * kRad, b = f.betaDeg * kRad;
  EXPECT_NEAR(v[longitu_speed], f.speed * std::cos(a) * std::cos(b), tol);
  EXPECT_NEAR(v[lateral_speed], -f.speed * std::sin(b), tol);
  EXPECT_NEAR(v[vertica_speed], -f.speed * std::sin(a) * std::cos(b), tol);
  // The turn rate about the vertical, in the aircraft's axes.
  EXPECT_NEAR(v[yaw_speed], deg(f.omega * std::cos(ph) * std::cos(th)), 1e-3);
  EXPECT_NEAR(v[pitch_speed], deg(f.omega * std::sin(ph) * std::cos(th)), 1e-3);
  EXPECT_NEAR(v[roll_speed], 0, 1e-3);
  double heading = std::fmod(f.psi0Deg + deg(f.omega * (t - kT0)), 360);
  double dh = std::remainder(v[yaw_position] - heading, 360);
  EXPECT_NEAR(dh, 0, f.headingTolDeg) << "heading " << v[yaw_position] << " at t " << t;
  EXPECT_NEAR(v[roll_position], f.phiDeg, 1e-3);
  EXPECT_NEAR(v[pitch_position], f.thetaDeg, 1e-3);
  for (int k = 1; k < kValueSlots; ++k) EXPECT_TRUE(std::isfinite(v[k])) << k;
}

// A German numeric locale for the hostile flight, built from the system's
// locale sources into a folder of the test's own (LOCPATH).
bool commaLocale(const fs::path& dir) {
  fs::create_directories(dir);
  if (platform::runProcess(
          {"/usr/bin/localedef", "-i", "de_DE", "-f", "UTF-8", (dir / "de_DE.UTF-8").string()}) > 1)
    return false;
  return setenv("LOCPATH", dir.c_str(), 1) == 0;
}

TEST(DcsExport, TheEngineReadsTheFlightsAsFlown) {
  const fs::path locales = fs::temp_directory_path() / "vr_dcs_locales";
  ASSERT_TRUE(commaLocale(locales)) << "localedef (Debian's locales) makes de_DE";
  for (const Flight* f : {&kTurn, &kClimb, &kSkid, &kHostile}) {
    SCOPED_TRACE(f->scenario);
    sources::GameSourceSet set;
    StandInDcs dcs(f->scenario);
    ASSERT_TRUE(dcs.waitListed(true));
    ASSERT_TRUE(gamesim::detectWithin(set, 10));
    EXPECT_EQ(set.getGameID(), sources::kDcs);
    ASSERT_TRUE(set.connectGame());
    EXPECT_GT(gamesim::readFor(set, 0.6), 20) << "about 100 datagrams a second";
    expectFlight(*f, set.data);
    EXPECT_EQ(set.readerAs<sources::DcsReader>(sources::kDcs).droppedTooLong, 0u);
    EXPECT_EQ(dcs.stop(), 0) << "the other export's callbacks ran once per frame";
    set.resetGame();
  }
  std::error_code ec;
  fs::remove_all(locales, ec);
}

// The physics behind the lateral value, on its own: no side force is felt
// in a coordinated turn however steep the bank, and a skid into a right
// turn pushes to the right, as a car does in a right-hand corner.
TEST(DcsExport, LateralForceIsTheFeltOne) {
  for (const Flight* f : {&kTurn, &kSkid}) {
    SCOPED_TRACE(f->scenario);
    sources::GameSourceSet set;
    StandInDcs dcs(f->scenario);
    ASSERT_TRUE(gamesim::detectWithin(set, 10));
    ASSERT_TRUE(set.connectGame());
    ASSERT_GT(gamesim::readFor(set, 0.3), 5);
    const double lat = set.data.values[lateral_accel_g];
    if (f == &kTurn) {
      EXPECT_NEAR(lat, 0, 1e-3);
      EXPECT_NEAR(set.data.values[roll_position], 30, 1e-3);
    } else {
      EXPECT_GT(lat, 1.9);
      EXPECT_GT(set.data.values[yaw_speed], 0) << "turning right";
    }
    EXPECT_EQ(dcs.stop(), 0);
    set.resetGame();
  }
}

// A server that forbids exporting the player's aircraft: DCS runs, the
// script sends nothing, and the engine does not find a DCS without motion.
TEST(DcsExport, ForbiddenExportSendsNothing) {
  sources::GameSourceSet set;
  StandInDcs dcs("forbidden");
  ASSERT_TRUE(dcs.waitListed(true));
  EXPECT_FALSE(gamesim::detectWithin(set, 1.5));
  EXPECT_EQ(dcs.stop(), 0) << "it sent nothing";
}

}  // namespace
}  // namespace vr::companions
