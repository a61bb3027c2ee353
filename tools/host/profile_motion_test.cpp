// The shipped racing and flight profiles on gamesim's lap and flight: each
// script's telemetry, frame by frame as gamesim sends it (60 a second),
// through the engine's decoder for the game, then every 2 ms tick of the
// cue computation with the profile applied as the host applies it. For
// every (profile, script, rig axis) the table holds the peak of the
// controller frame's axis (the cue bounded by the rig limits) and the share
// of ticks it spent at a rig limit: every axis moves (a peak of at least a
// tenth of its travel), none sits at a limit for more than 5 % of the
// ticks, and the belt and the wind move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cueing/cue_test_support.h"
#include "sources/dirt_rally2_standard_decoder.h"
#include "sources/xplane_decoder.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/racing_encoders.h"
#include "tools/gamesim/standard_output_encoders.h"
#include "tools/gamesim/telemetry_encoders.h"
#include "tools/host/profile_file.h"

namespace vr::host {
namespace {

constexpr int kRigAxes = 6;
const char* const kAxisNames[kRigAxes] = {"sway", "surge", "heave", "yaw", "roll", "pitch"};
constexpr double kTick = 0.002;
constexpr double kFrame = 1.0 / 60;  // gamesim's frames a second

struct AxisRow {
  double peak = 0;    // largest |frame value|, rig units
  double travel = 0;  // the larger |rig limit|
  double clippedShare = 0;
};

struct Played {
  AxisRow axes[kRigAxes];
  double beltMin = 1e9, beltMax = -1e9, windMax = 0;
};

enum class Script { lap, flight };

// One game frame into the record, as the game's reader applies it: DiRT
// Rally 2's standard output for the lap (it carries the car's speed), X-Plane
// for the flight. Returns the ground state the reader reports (-1: none;
// racing readers report 0).
int frameInto(Script script, double t, std::uint32_t frame, base::GameData& d,
              base::GameData& previous) {
  if (script == Script::lap) {
    std::vector<gamesim::Datagram> out;
    gamesim::dirtRally2StandardEncoder.datagrams(gamesim::lapAt(t), frame, out);
    d.timeFrame = 1000 * kFrame;
    for (const auto& g : out) sources::decodeDirtRally2Standard({g.data(), g.size()}, d, previous);
    return 0;
  }
  const std::vector<std::uint8_t> g = gamesim::xplaneDatagram(gamesim::flightAt(t));
  std::int32_t ground = 0;
  sources::decodeXPlane({g.data(), g.size()}, d, ground);
  return ground;
}

Played play(const std::string& file, Script script, double seconds) {
  ProfileErrors errors;
  const ProfileSettings s = readProfileFile(file, errors);
  EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.lines.front());
  cueing::testing::CueRig rig;
  for (const LimitSetting& l : s.input)
    cueing::setInputDofLimit(rig.inputLimits, l.axis, l.min, l.max);
  for (const BeltSetting& b : s.belt)
    cueing::setBeltMix(rig.cue.profiles, b.profile, b.index, b.weight);
  for (const ActiveSetting& a : s.active)
    cueing::setActiveAxis(rig.cue, a.profile, a.axis, a.on ? 1 : 0);
  for (const FilterSetting& f : s.filters)
    EXPECT_TRUE(rig.install(f.profile, f.axis, f.text.c_str()))
        << file << ":" << f.line << " " << f.text;
  double lo[kRigAxes], hi[kRigAxes];
  for (int a = 0; a < kRigAxes; ++a) {
    const auto r = s.rigLimit(a);
    EXPECT_TRUE(r.has_value()) << file << ": no rig limit for " << kAxisNames[a];
    lo[a] = r ? r->min : 0;
    hi[a] = r ? r->max : 0;
  }

  Played p;
  long clipped[kRigAxes] = {};
  base::GameData previous;
  int ground = 0;
  double nextFrame = 0;
  std::uint32_t frame = 0;
  const long ticks = std::lround(seconds / kTick);
  for (long n = 0; n < ticks; ++n) {
    const double t = n * kTick;
    if (t >= nextFrame) {
      ground = frameInto(script, t, frame++, rig.data, previous);
      nextFrame += kFrame;
    }
    rig.tick(ground);
    const double* out = rig.data.cueOutput;
    for (int a = 0; a < kRigAxes; ++a) {
      // The controller frame carries the cue bounded by the rig limits.
      const double v = std::clamp(out[a], lo[a], hi[a]);
      p.axes[a].peak = std::max(p.axes[a].peak, std::fabs(v));
      if (out[a] >= hi[a] || out[a] <= lo[a]) ++clipped[a];
    }
    const double belt = out[base::axisIndex(base::Axis::belt)];
    p.beltMin = std::min(p.beltMin, belt);
    p.beltMax = std::max(p.beltMax, belt);
    p.windMax = std::max(p.windMax, out[base::axisIndex(base::Axis::wind)]);
  }
  for (int a = 0; a < kRigAxes; ++a) {
    p.axes[a].travel = std::max(std::fabs(lo[a]), std::fabs(hi[a]));
    p.axes[a].clippedShare = static_cast<double>(clipped[a]) / static_cast<double>(ticks);
  }
  return p;
}

TEST(ShippedProfiles, EveryRigAxisMovesNoneSitsAtItsLimitAndBeltAndWindMove) {
  struct Run {
    const char* profile;
    const char* script;
    Script which;
    double seconds;
  } runs[] = {
      {"racing.profile", "lap", Script::lap, 2 * gamesim::kLapEnd},
      {"flight.profile", "flight", Script::flight, gamesim::kFlightEnd},
  };
  std::printf("%-15s %-7s %-6s %8s %8s %9s\n", "profile", "script", "axis", "peak", "travel",
              "clipped");
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string(r.profile) + " on the " + r.script);
    const Played p = play(std::string(VR_HOST_SOURCE_DIR "/") + r.profile, r.which, r.seconds);
    for (int a = 0; a < kRigAxes; ++a) {
      const AxisRow& x = p.axes[a];
      std::printf("%-15s %-7s %-6s %8.2f %8.1f %8.2f%%\n", r.profile, r.script, kAxisNames[a],
                  x.peak, x.travel, 100 * x.clippedShare);
      EXPECT_GE(x.peak, 0.1 * x.travel) << kAxisNames[a] << " hardly moves";
      EXPECT_LE(x.clippedShare, 0.05) << kAxisNames[a] << " sits at its rig limit";
    }
    std::printf("%-15s %-7s belt %.1f..%.1f, wind up to %.1f (0-255)\n", r.profile, r.script,
                p.beltMin, p.beltMax, p.windMax);
    EXPECT_GE(p.beltMax - p.beltMin, 25) << "the belt hardly moves";
    EXPECT_GE(p.windMax, 25) << "the wind hardly blows";
  }
}

}  // namespace
}  // namespace vr::host
