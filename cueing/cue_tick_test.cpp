// Drives the cue tick directly: channel values in, cue arrays and the faded
// output vector out, with the requested profile and frame time chosen here.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "cueing/cue_test_support.h"

namespace vr::cueing {
namespace {

using testing::CueRig;
namespace ch = base;

// Builds a rig that has seen no host call. The zeros must come from the chains and not from a
// fade, so the fade has to read 100 percent before the first tick.
TEST(CueTick, StartUpStateGivesZeroCuesWithOutputHeld) {
  auto rig = std::make_unique<CueRig>();
  EXPECT_EQ(rig->air.name, "Profil AIR");
  EXPECT_EQ(rig->ground.name, "Profil GROUND");
  EXPECT_TRUE(rig->outputHold.load());
  EXPECT_EQ(rig->transition.activeProfile.load(), 0);
  EXPECT_EQ(fadePercent(rig->fade), 100.0);
  EXPECT_EQ(weightPercent(rig->transition.airWeight.load()), 100.0);
  EXPECT_EQ(weightPercent(rig->transition.groundWeight.load()), 0.0);

  // Every chain starts invalid, so even busy channels give nothing.
  for (double& v : rig->data.values) v = 7.5;
  // Limits start at 0 and 0, which would clamp axes 0 to 7 to zero by themselves. Opening them
  // leaves the chains as the only reason for a zero cue.
  for (auto& l : rig->inputLimits) {
    l.min = -100;
    l.max = 100;
  }
  for (int i = 0; i < 5; ++i) rig->tick();
  for (int which = 0; which < 4; ++which) {
    const double* a = cueArray(rig->data, which);
    for (int i = 0; i < ch::kAxes; ++i) EXPECT_EQ(a[i], 0.0) << "array " << which << " entry " << i;
  }
}

// installFilterString starts the fade and raises the hold before it looks at the text, and lowers
// the hold only after the chain is in its slot. A refusal at any point therefore leaves the output
// held, while a success releases it.
TEST(CueTick, InstallResultHoldAndFade) {
  struct Case {
    int profile;
    int axis;
    const char* text;
    bool installed;
  };
  // Besides plain successes, the accepted rows pin two edges: axis 22 takes a chain although the
  // tick never evaluates it, and a lower-case function name parses. The refused rows step just
  // outside the profile and axis ranges, then break the text: empty, lower-case "value", a blank
  // before the semicolon, a null pointer.
  const Case cases[] = {
      {0, 0, "VALUE", true},
      {1, 9, "gain(VALUE;2)", true},
      {0, 22, "VALUE", true},
      {1, 21, "CROP(VALUE;-1;1)", true},
      {2, 0, "VALUE", false},
      {-1, 0, "VALUE", false},
      {0, 23, "VALUE", false},
      {0, -1, "VALUE", false},
      {0, 0, "", false},
      {0, 0, "value", false},
      {0, 0, "GAIN(VALUE ;2)", false},
      {0, 0, nullptr, false},
  };
  for (const Case& c : cases) {
    auto rig = std::make_unique<CueRig>();
    // CueRig starts with the hold raised, so without this a refused install could pass the check
    // below without having raised it.
    rig->outputHold = false;  // as after a connect
    EXPECT_EQ(rig->install(c.profile, c.axis, c.text), c.installed)
        << c.profile << "/" << c.axis << " " << (c.text ? c.text : "(null)");
    EXPECT_EQ(rig->outputHold.load(), !c.installed);
    EXPECT_EQ(fadePercent(rig->fade), 0.0) << "every install starts the fade";
  }
}

// Reads airCues and not cueOutput, because the fade works on the output vector and would hide the
// filter's own step response.
TEST(CueTick, FailedInstallKeepsOldChainAndNewChainStartsFresh) {
  auto rig = std::make_unique<CueRig>();
  rig->data.values[ch::speed] = 1.0;  // axis 21 reads speed, unclamped
  ASSERT_TRUE(rig->install(0, 21, "EMALP(VALUE;10)"));
  rig->tick(0, 1e9);
  rig->tick();
  rig->tick();
  // Each tick covers a tenth of the remaining distance to the input 1, so the three ticks since
  // the install give 0.1, 0.19 and 0.271, which is 1 - 0.9^3.
  EXPECT_NEAR(rig->data.airCues[21], 0.271, 1e-6);

  // The text is refused before the slot is touched, so the chain in it keeps its accumulated
  // state.
  EXPECT_FALSE(rig->install(0, 21, "EMALP(VALUE;0.5)"));
  EXPECT_TRUE(rig->outputHold.load());
  rig->tick();
  // Fourth step of the same filter: 0.271 + 0.1 * (1 - 0.271) = 0.3439. It also shows that a
  // raised outputHold does not stop the cues from being computed.
  EXPECT_NEAR(rig->data.airCues[21], 0.3439, 1e-6) << "the old chain keeps running with its state";

  ASSERT_TRUE(rig->install(0, 21, "EMALP(VALUE;10)"));
  EXPECT_FALSE(rig->outputHold.load());
  rig->tick();
  // Same text as before, yet the value falls back to the first step, since a successful install
  // brings in a newly parsed chain.
  EXPECT_NEAR(rig->data.airCues[21], 0.1, 1e-6) << "a reinstalled chain starts from zero state";
}

// Identity chains on axis 0 of both profiles, fed 1: whatever the ramp does,
// the two weighted cues must always add up to the input.
std::unique_ptr<CueRig> rampRig() {
  auto rig = std::make_unique<CueRig>();
  // EXPECT and not ASSERT, because a fatal gtest assertion returns from the function without a
  // value and so compiles only where the return type is void.
  EXPECT_TRUE(rig->install(0, 0, "VALUE"));
  EXPECT_TRUE(rig->install(1, 0, "VALUE"));
  rig->inputLimits[0].min = -100;
  rig->inputLimits[0].max = 100;
  rig->data.values[ch::lateral_accel_g] = 1.0;
  // Finishes the fade the two installs started. Otherwise cueOutput would show a blend with the
  // snapshot and the sum checks in the ramp tests would not hold.
  rig->settle(0);
  return rig;
}

TEST(CueTick, GroundRampRisesOverHundredTicks) {
  auto rig = rampRig();
  ProfileTransition& t = rig->transition;

  // runCueTick computes the cues before it advances the weights, so a weight reached in one tick
  // shows in the cues of the next. Here the cues use 1 and 0, and the ground weight moves to 0.01
  // afterwards.
  rig->tick(1);
  EXPECT_EQ(t.activeProfile.load(), 1) << "reported from the first tick";
  EXPECT_EQ(rig->data.airCues[0], 1.0) << "first tick still uses the old full weights";
  EXPECT_EQ(rig->data.groundCues[0], 0.0);
  for (int k = 2; k < 100; ++k) {
    rig->tick(1);
    double pct = weightPercent(t.groundWeight.load());
    // After k steps of 0.01 the weight is about k / 100, but 0.01 has no exact binary form and the
    // sum can land just below that, so a reading one percent lower is accepted.
    EXPECT_TRUE(pct == k || pct == k - 1) << "tick " << k << ": " << pct;
    EXPECT_TRUE(t.transitionRunning.load());
    EXPECT_NEAR(rig->data.cueOutput[0], 1.0, 1e-12) << "tick " << k;
  }
  // The ramp ends only when a weight is strictly above 1.0. The hundredth addition of 0.01 lands a
  // hair above it, and the weights are then stored as exactly 1 and 0, which is why the checks
  // below can compare exactly.
  rig->tick(1);
  EXPECT_FALSE(t.transitionRunning.load()) << "ends on tick 100";
  EXPECT_EQ(t.groundWeight.load(), 1.0);
  EXPECT_EQ(t.airWeight.load(), 0.0);
  EXPECT_EQ(weightPercent(t.groundWeight.load()), 100.0);
  for (double a : rig->data.airCues) EXPECT_EQ(a, 0.0) << "cues of the profile left are cleared";

  // The profile just left is still evaluated, now at weight 0, so its cue stays 0 by
  // multiplication and no longer through the clearing at the end of the ramp.
  rig->tick(1);
  EXPECT_EQ(rig->data.groundCues[0], 1.0);
  EXPECT_EQ(rig->data.airCues[0], 0.0);
}

TEST(CueTick, RampReversesMidwayWithoutJump) {
  auto rig = rampRig();
  ProfileTransition& t = rig->transition;
  for (int k = 0; k < 40; ++k) rig->tick(1);
  ASSERT_NEAR(t.groundWeight.load(), 0.4, 1e-9);

  double lastAir = t.airWeight.load();
  ASSERT_NEAR(lastAir, 0.6, 1e-9);
  // With a ramp already running, a new request changes only activeProfile. Resetting the weights
  // to 1 and 0 here would make the cues jump.
  rig->tick(0);
  EXPECT_EQ(t.activeProfile.load(), 0);
  EXPECT_NEAR(rig->data.airCues[0], 0.6, 1e-9) << "the turn-round tick keeps the weights it had";
  int ticks = 1;
  // The bound of 200 only keeps a ramp that never ends from hanging the test.
  while (t.transitionRunning.load() && ticks < 200) {
    double air = t.airWeight.load();
    EXPECT_GT(air, lastAir);
    EXPECT_LE(air - lastAir, 0.01 + 1e-9) << "no jump at tick " << ticks;
    EXPECT_NEAR(rig->data.cueOutput[0], 1.0, 1e-12);
    lastAir = air;
    rig->tick(0);
    ++ticks;
  }
  // The distance is 0.4, so 40 steps. Rounding decides whether the last one lands just above 1.0
  // or one more is needed, hence the tolerance of one tick.
  EXPECT_NEAR(ticks, 40, 1) << "from 0.6 to 1 in steps of 0.01";
  EXPECT_EQ(t.airWeight.load(), 1.0);
  EXPECT_EQ(t.groundWeight.load(), 0.0);
  for (double g : rig->data.groundCues) EXPECT_EQ(g, 0.0);
}

TEST(CueTick, NoReportingSourceFreezesTheWeights) {
  auto rig = rampRig();
  // -1 differs from the active profile 0, so the first tick starts a ramp at weights 1 and 0. The
  // step then matches neither profile 0 nor profile 1, and the weights stay where they are.
  for (int k = 0; k < 30; ++k) rig->tick(-1);
  EXPECT_EQ(rig->transition.activeProfile.load(), -1);
  // The ramp must stay marked as running. If it did not, the next request would count as a new
  // ramp leaving a profile other than 0 and would start from air 0 and ground 1.
  EXPECT_TRUE(rig->transition.transitionRunning.load());
  EXPECT_EQ(rig->transition.airWeight.load(), 1.0);
  EXPECT_EQ(rig->transition.groundWeight.load(), 0.0);
  // A source reporting ground later continues the same ramp.
  rig->tick(1);
  EXPECT_NEAR(rig->transition.groundWeight.load(), 0.01, 1e-12);
}

TEST(CueTick, AxisSwitchZeroesCueAndFadesIt) {
  auto rig = std::make_unique<CueRig>();
  ASSERT_TRUE(rig->install(0, 3, "VALUE"));
  rig->inputLimits[3].min = -100;
  rig->inputLimits[3].max = 100;
  rig->data.values[ch::yaw_speed] = 5.0;
  rig->settle();
  ASSERT_EQ(rig->data.cueOutput[3], 5.0);

  setActiveAxis(rig->cue, 0, 3, 0);
  EXPECT_EQ(fadePercent(rig->fade), 0.0) << "reads 0 as soon as the call returns";
  rig->tick();
  EXPECT_EQ(rig->data.airCues[3], 0.0);
  EXPECT_EQ(rig->data.cueOutput[3], 5.0) << "the output starts where it was";
  // Together with the tick above this makes 1000 ticks of 2 ms, half of the 4000 ms fade, so the
  // output is halfway from 5 to 0. The tolerance covers one tick's step of 0.0025.
  for (int k = 0; k < 999; ++k) rig->tick();
  EXPECT_NEAR(rig->data.cueOutput[3], 2.5, 0.01) << "halfway after 2000 ms";
  for (int k = 0; k < 1001; ++k) rig->tick();
  EXPECT_EQ(fadePercent(rig->fade), 100.0);
  EXPECT_NEAR(rig->data.cueOutput[3], 0.0, 1e-9);

  // Only the low byte of the flag counts; out-of-range calls still fade.
  const struct {
    int profile, axis, active;
    bool on;
  } switches[] = {
      {0, 3, 1, true}, {0, 3, 256, false}, {0, 3, 0x101, true},
      {2, 3, 0, true}, {0, 23, 0, true},   {-1, 3, 0, true},
  };
  // The rows share one rig, so their order matters: 256 has a low byte of 0 and switches the axis
  // off, 0x101 switches it on again, and the three out-of-range calls must then leave it on.
  for (const auto& s : switches) {
    // Brings the fade back to its end, so the 0 read after the call can only come from that call.
    rig->settle();
    setActiveAxis(rig->cue, s.profile, s.axis, s.active);
    EXPECT_EQ(fadePercent(rig->fade), 0.0);
    rig->settle();
    EXPECT_EQ(rig->data.airCues[3], s.on ? 5.0 : 0.0)
        << s.profile << "/" << s.axis << "/" << s.active;
  }
}

TEST(CueTick, BeltSumUsesProfileZeroMixEntries) {
  const struct {
    int profile;
    int index;
    double expected;
  } cases[] = {
      {0, 1, 2.0},  {0, 2, 3.0},  {0, 4, 5.0}, {0, 5, 7.0},   // the four components
      {0, 0, 0.0},  {0, 3, 0.0},  {0, 6, 0.0}, {0, 42, 0.0},  // other entries never count
      {1, 1, 0.0},  {1, 5, 0.0},                              // nor profile 1's
      {0, 43, 0.0}, {0, -1, 0.0}, {2, 1, 0.0},                // out of range: ignored
  };
  for (const auto& c : cases) {
    auto rig = std::make_unique<CueRig>();
    // Axes 11 to 14 supply the four components and axis 10 passes the sum on. None of them is
    // clamped, so no input limits are needed.
    for (int a = 10; a <= 14; ++a) ASSERT_TRUE(rig->install(0, a, "VALUE"));
    rig->data.values[ch::longitu_accel_g] = 2.0;  // axis 11
    rig->data.values[ch::vertica_accel_g] = 3.0;  // axis 12
    rig->data.values[ch::roll_speed] = 5.0;       // axis 13
    rig->data.values[ch::pitch_speed] = 7.0;      // axis 14
    // A single weight of 1 lets one component through, and the channel values 2, 3, 5 and 7
    // differ, so the sum tells which one it was.
    setBeltMix(rig->cue.profiles, c.profile, c.index, 1.0);
    rig->settle();
    EXPECT_EQ(rig->data.values[ch::kBeltSumSlot], c.expected) << c.profile << "/" << c.index;
    EXPECT_EQ(rig->data.airCues[10], c.expected) << "axis 10 reads this tick's sum";
    EXPECT_EQ(rig->data.cueOutput[10], c.expected);
  }

  auto rig = std::make_unique<CueRig>();
  for (int a = 10; a <= 14; ++a) ASSERT_TRUE(rig->install(0, a, "VALUE"));
  for (int s : {ch::longitu_accel_g, ch::vertica_accel_g, ch::roll_speed, ch::pitch_speed})
    rig->data.values[s] = 1.0;
  setBeltMix(rig->cue.profiles, 0, 1, 0.5);
  setBeltMix(rig->cue.profiles, 0, 2, 0.25);
  setBeltMix(rig->cue.profiles, 0, 4, 2.0);
  setBeltMix(rig->cue.profiles, 0, 5, 4.0);
  rig->settle();
  // 0.5 + 0.25 + 2 + 4 = 6.75. These values are exact in binary, so an exact comparison is sound.
  EXPECT_EQ(rig->data.cueOutput[10], 6.75);
}

TEST(CueTick, InputLimitsClampAxesZeroToSevenOnly) {
  const struct {
    double lo, hi, input, expected;
  } cases[] = {
      {-10, 10, 15, 10}, {-10, 10, -15, -10},
      {-10, 10, 3, 3},   {0, 0, 15, 0},  // limits never set: no input at all
      {5, 1, 3, 5},                      // crossed bounds: below lo gives lo,
      {5, 1, 9, 1},                      // anything else is capped at hi
  };
  for (const auto& c : cases) {
    auto rig = std::make_unique<CueRig>();
    ASSERT_TRUE(rig->install(0, 0, "VALUE"));
    setInputDofLimit(rig->inputLimits, 0, c.lo, c.hi);
    rig->data.values[ch::lateral_accel_g] = c.input;
    rig->settle();
    EXPECT_EQ(rig->data.airCues[0], c.expected) << c.lo << ".." << c.hi << " <- " << c.input;
    EXPECT_EQ(rig->data.cueOutput[0], c.expected);
  }

  // Axes 0 and 6 read the same channel but each has its own limits; axis 8
  // is never clamped, whatever is stored for it.
  auto rig = std::make_unique<CueRig>();
  for (int a : {0, 6, 8}) ASSERT_TRUE(rig->install(0, a, "VALUE"));
  setInputDofLimit(rig->inputLimits, 0, -10, 10);
  setInputDofLimit(rig->inputLimits, 6, -1, 1);
  setInputDofLimit(rig->inputLimits, 8, -1, 1);
  setInputDofLimit(rig->inputLimits, 4000000000u, -1, 1);  // ignored, no write
  rig->data.values[ch::lateral_accel_g] = 15;
  rig->data.values[ch::roll_position] = 50;
  rig->settle();
  // The input 15 is cut to 10 on axis 0 and to 1 on axis 6, while 50 passes axis 8 untouched
  // because its table row is not marked as clamped.
  EXPECT_EQ(rig->data.airCues[0], 10);
  EXPECT_EQ(rig->data.airCues[6], 1);
  EXPECT_EQ(rig->data.airCues[8], 50);
  EXPECT_EQ(rig->data.cueOutput[4], 51) << "tilt and attitude both go into roll";
}

TEST(CueTick, RigLimitsStoreAxesZeroToTwentyTwo) {
  DofLimitTable limits;
  setRigDofLimit(limits, 0, -1, 1);
  setRigDofLimit(limits, 22, -2, 2);
  setRigDofLimit(limits, 23, -3, 3);
  setRigDofLimit(limits, -1, -3, 3);
  EXPECT_EQ(limits[0].max.load(), 1);
  EXPECT_EQ(limits[22].min.load(), -2);
  // Entries 1 to 21 must still be 0, which shows that the calls for 23 and -1 did not land on a
  // neighbouring axis.
  for (int a = 1; a < 22; ++a) EXPECT_EQ(limits[a].max.load(), 0);
}

TEST(CueTick, OutputVectorSumsTheRightCues) {
  // Profile 0 axis a yields 2^a, profile 1 axis a yields 2^(22+a), both at
  // weight 1: each output's bit pattern names exactly the cues summed into it.
  auto rig = std::make_unique<CueRig>();
  char text[64];
  for (int a = 0; a <= 21; ++a) {
    // SETVALUE ignores its input, so the unset limits, which clamp inputs to 0, do not matter
    // here. The largest value, 2^43, and the sums stay below 2^53 and are therefore exact in a
    // double.
    std::snprintf(text, sizeof text, "SETVALUE(VALUE;%.1f)", std::ldexp(1.0, a));
    ASSERT_TRUE(rig->install(0, a, text));
  }
  for (int a = 0; a <= 21; ++a) {
    std::snprintf(text, sizeof text, "SETVALUE(VALUE;%.1f)", std::ldexp(1.0, 22 + a));
    ASSERT_TRUE(rig->install(1, a, text));
  }
  // Both weights at 1 is a state the ramp itself does not settle in. It survives the ticks because
  // no ramp is running and the end-of-ramp check needs a weight above 1.0.
  rig->transition.groundWeight = 1.0;
  rig->settle();

  auto air = [](std::initializer_list<int> axes) {
    double s = 0;
    for (int a : axes) s += std::ldexp(1.0, a);
    return s;
  };
  auto grd = [](std::initializer_list<int> axes) {
    double s = 0;
    for (int a : axes) s += std::ldexp(1.0, 22 + a);
    return s;
  };
  // Roll and pitch each take their tilt, attitude and rate cues from both profiles, but an effect
  // layer from profile 0 only. Entries 11 to 20 stay 0 because those cues act only through the
  // belt sum or the effect terms.
  const double expected[ch::kAxes] = {
      air({15, 0}) + grd({0}),
      air({16, 1}) + grd({1}),
      air({17, 2}) + grd({2}),
      air({18, 3}) + grd({3}),
      air({6, 4, 8, 19}) + grd({6, 8, 4}),
      air({7, 5, 9, 20}) + grd({7, 9, 5}),
      air({6}) + grd({6}),
      air({7}) + grd({7}),
      air({8}) + grd({8}),
      air({9}) + grd({9}),
      air({10}),
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      0,
      air({21}),
      0,
  };
  for (int i = 0; i < ch::kAxes; ++i)
    EXPECT_EQ(rig->data.cueOutput[i], expected[i]) << "output " << i;
  EXPECT_EQ(rig->data.airCues[22], 0.0);
  // Profile 1 has chains on axes 10 to 21 as well, but the tick evaluates that profile for axes 0
  // to 9 only.
  for (int i = 10; i < ch::kAxes; ++i)
    EXPECT_EQ(rig->data.groundCues[i], 0.0) << "ground axis " << i;
}

// Whatever a chain returns, a NaN or an infinity never reaches the output
// vector or the cue arrays: the axis keeps its last finite value, and a
// clamped input that is not a number is not turned into its upper limit.
TEST(CueTick, NonFiniteCuesKeepTheAxisLastFiniteValue) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr double kBig = 1.7e308;  // finite; twice it is not
  struct Case {
    const char* what;
    int axis;  // of profile 0
    const char* text;
    int slot;
    double live, hostile;
    int output;  // the cueOutput entry it feeds
  };
  // The first four rows are stopped at the input, before the chain runs. In the last one the input
  // is finite and the chain itself overflows: 10 times 1.7e308 exceeds the largest double.
  const Case cases[] = {
      {"NaN attitude", 8, "VALUE", ch::roll_position, 5.0, kNaN, 4},
      {"infinite attitude", 9, "VALUE", ch::pitch_position, 3.0, kInf, 5},
      {"NaN into the input clamp", 0, "VALUE", ch::lateral_accel_g, 0.5, kNaN, 0},
      {"infinity into the input clamp", 3, "VALUE", ch::yaw_speed, -0.5, -kInf, 3},
      {"chain overflows", 21, "GAIN(VALUE;10)", ch::speed, 1.0, kBig, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto rig = std::make_unique<CueRig>();
    ASSERT_TRUE(rig->install(0, c.axis, c.text));
    for (auto& l : rig->inputLimits) {
      l.min = -10;
      l.max = 10;
    }
    rig->data.values[c.slot] = c.live;
    rig->settle(0);
    const double held = rig->data.cueOutput[c.output];
    // Zero is also the hold's starting value, so a held value of 0 would not show that the last
    // live cue was kept.
    ASSERT_NE(held, 0.0);
    rig->data.values[c.slot] = c.hostile;
    for (int i = 0; i < 3; ++i) {
      rig->tick();
      EXPECT_EQ(rig->data.cueOutput[c.output], held);
      EXPECT_EQ(rig->data.airCues[c.axis], held);
      for (int which = 0; which < 4; ++which)
        for (int a = 0; a < ch::kAxes; ++a)
          ASSERT_TRUE(std::isfinite(cueArray(rig->data, which)[a])) << which << "/" << a;
    }
    // Half of the live value differs from the held one, so a changed output shows that the hold
    // ends with the first finite cue.
    rig->data.values[c.slot] = c.live / 2;
    rig->tick();
    EXPECT_NE(rig->data.cueOutput[c.output], held) << "live again";
  }

  // Finite cues whose sum overflows: the output entry holds.
  auto rig = std::make_unique<CueRig>();
  ASSERT_TRUE(rig->install(0, 6, "VALUE"));  // lateral force tilted into roll
  ASSERT_TRUE(rig->install(0, 8, "VALUE"));  // roll attitude
  // Limits this wide let 1.7e308 through the clamp of axis 6. Axis 8 needs none.
  rig->inputLimits[6].min = -kBig;
  rig->inputLimits[6].max = kBig;
  rig->data.values[ch::lateral_accel_g] = 1.0;
  rig->data.values[ch::roll_position] = 1.0;
  rig->settle(0);
  ASSERT_EQ(rig->data.cueOutput[4], 2.0);
  rig->data.values[ch::lateral_accel_g] = kBig;
  rig->data.values[ch::roll_position] = kBig;
  rig->tick();
  // 1.7e308 + 1.7e308 is infinite, so the roll entry keeps the 1 + 1 it had before, although both
  // cues going into it are valid.
  EXPECT_EQ(rig->data.cueOutput[4], 2.0);
  EXPECT_EQ(rig->data.airCues[8], kBig) << "each cue alone is finite";
}

TEST(CueTick, FadeLengthFollowsMeasuredFrameTime) {
  const struct {
    double frameMs;
    int ticksToFull;
  } cases[] = {{2.0, 2000}, {4.0, 1000}, {1000.0, 4}};
  for (const auto& c : cases) {
    auto rig = std::make_unique<CueRig>();
    // With an input of 1 the gain is the output, so the second install makes it glide from 1 to 3.
    ASSERT_TRUE(rig->install(0, 21, "GAIN(VALUE;1)"));
    rig->data.values[ch::speed] = 1.0;
    rig->settle();
    ASSERT_TRUE(rig->install(0, 21, "GAIN(VALUE;3)"));
    ASSERT_EQ(fadePercent(rig->fade), 0.0);
    int ticks = 0;
    double last = 1.0;
    while (fadePercent(rig->fade) < 100.0 && ticks < 10000) {
      rig->tick(0, c.frameMs);
      ++ticks;
      EXPECT_GE(rig->data.cueOutput[21], last - 1e-12) << "monotonic glide";
      last = rig->data.cueOutput[21];
      // A tick blends with the progress it finds and advances it afterwards, so the halfway value
      // shows one tick late. At 2 ms, tick 1001 blends with 1000 * 2 / 4000 = 0.5 and gives 1 + 2
      // * 0.5 = 2.
      if (ticks == c.ticksToFull / 2 + 1) {
        EXPECT_NEAR(last, 2.0, 1e-6) << "halfway at frame " << c.frameMs;
      }
    }
    EXPECT_NEAR(ticks, c.ticksToFull, 1) << "frame " << c.frameMs;
    // The tick that brought the progress to its end still blended with the value before it, so one
    // more is needed to see exactly 3.
    rig->tick(0, c.frameMs);
    EXPECT_EQ(rig->data.cueOutput[21], 3.0);
  }
}

TEST(CueTick, UnusableFrameTimeDoesNotAdvanceFade) {
  // A negative time would move the progress backwards and a NaN would stick in any sum it entered,
  // so both must count like 0, as no time passed.
  for (double frame : {-2.0, std::numeric_limits<double>::quiet_NaN(), 0.0}) {
    auto rig = std::make_unique<CueRig>();
    startOutputFade(rig->fade);
    for (int k = 0; k < 10; ++k) rig->tick(0, frame);
    EXPECT_EQ(fadeProgressValue(rig->fade), 0.0) << frame;
    EXPECT_EQ(fadePercent(rig->fade), 0.0);
  }
}

TEST(CueTick, FadeRestartMidTickSnapshotsLastWholeTick) {
  auto rig = std::make_unique<CueRig>();
  ASSERT_TRUE(rig->install(0, 21, "VALUE"));
  rig->data.values[ch::speed] = 1.0;
  rig->settle();
  ASSERT_EQ(rig->data.cueOutput[21], 1.0);

  // A host restarts the fade while the tick has computed new raw cues but
  // not yet faded them: the snapshot must be what the rig was last given.
  rig->data.values[ch::speed] = 5.0;
  // Runs only the first step of a tick, which leaves the raw 5 in cueOutput while the last output
  // noted as given to the rig is still 1.
  runCueTick(rig->cue, 0);
  startOutputFade(rig->fade);
  EXPECT_EQ(fadePercent(rig->fade), 0.0);
  stepOutputFade(rig->fade, rig->data, 2.0);
  EXPECT_EQ(rig->data.fadeSnapshot[21], 1.0);
  EXPECT_EQ(rig->data.cueOutput[21], 1.0);

  // With no tick at all between two restarts, the second one keeps the
  // snapshot and the progress at 0.
  startOutputFade(rig->fade);
  startOutputFade(rig->fade);
  EXPECT_EQ(fadePercent(rig->fade), 0.0);
  rig->tick();
  EXPECT_EQ(rig->data.fadeSnapshot[21], 1.0);
  EXPECT_EQ(rig->data.cueOutput[21], 1.0);
  rig->tick(0, 2000.0);
  // The 2000 ms of this tick do not show yet. The output uses the progress left by the 2 ms tick
  // before it: 1 + 4 * 0.0005 = 1.002.
  EXPECT_EQ(rig->data.cueOutput[21], 1.0 + 4.0 * (2.0 / 4000.0)) << "glides from the snapshot";
}

TEST(CueTick, CueArraysByWhich) {
  auto rig = std::make_unique<CueRig>();
  // Compares addresses: callers get the live arrays, not copies.
  EXPECT_EQ(cueArray(rig->data, 0), rig->data.airCues);
  EXPECT_EQ(cueArray(rig->data, 1), rig->data.groundCues);
  EXPECT_EQ(cueArray(rig->data, 2), rig->data.cueOutput);
  EXPECT_EQ(cueArray(rig->data, 3), rig->data.fadeSnapshot);
  for (int which : {4, -1, 1000}) EXPECT_EQ(cueArray(rig->data, which), nullptr) << which;
}

TEST(CueTick, GetActivedofRefusesAxisPastTable) {
  auto rig = std::make_unique<CueRig>();
  EXPECT_THROW(getActivedof(rig->cue, rig->air, AxisEntry{23, 0, false}, 1.0), std::out_of_range);
  // The slot is checked like the axis. 43 is already past the value slots, even with a valid axis.
  EXPECT_THROW(getActivedof(rig->cue, rig->air, AxisEntry{0, 43, false}, 1.0), std::out_of_range);
  // EXPECT_THROW checks only the type, so the same call is repeated to read the message. Should it
  // not throw, the first check above has already failed.
  try {
    getActivedof(rig->cue, rig->air, AxisEntry{23, 0, false}, 1.0);
  } catch (const std::out_of_range& e) {
    EXPECT_STREQ(e.what(), "Index out of range in getActivedof");
  }
}

}  // namespace
}  // namespace vr::cueing
