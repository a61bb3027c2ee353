#pragma once
// The realistic cue set both cue tick benchmarks run: 32 chains over both
// profiles, and channel values that move every tick.
#include <cmath>

#include "cueing/cue_test_support.h"

namespace vr::cueing::bench {

// A tuning a rig owner might plausibly run: washout high passes on the
// accelerations, low passes on rates and attitudes, gains and crops.
inline const char* const kAir[10] = {
    "CROP(GAIN(EMAHP(VALUE;200);0.8);-1;1)",
    "CROP(GAIN(EMAHP(VALUE;200);0.8);-1;1)",
    "GAIN(EMAHP(EMALP(VALUE;4);300);0.5)",
    "GAIN(EMAHP(VALUE;500);0.3)",
    "CROP(GAIN(EMALP(VALUE;8);0.05);-1;1)",
    "CROP(GAIN(EMALP(VALUE;8);0.05);-1;1)",
    "CROP(GAIN(EMALP(VALUE;50);0.1);-0.5;0.5)",
    "CROP(GAIN(EMALP(VALUE;50);0.1);-0.5;0.5)",
    "GAIN(EMALP(VALUE;20);0.01)",
    "GAIN(EMALP(VALUE;20);0.01)",
};
inline const char* const kGround[10] = {
    "CROP(GAIN(EMAHP(EMALP(VALUE;3);150);1.2);-1;1)",
    "CROP(GAIN(EMAHP(EMALP(VALUE;3);150);1.2);-1;1)",
    "GAIN(EMAHP(VALUE;100);0.6)",
    "GAIN(EMAHP(EMALP(VALUE;2);400);0.4)",
    "CROP(GAIN(VALUE;0.04);-1;1)",
    "CROP(GAIN(VALUE;0.04);-1;1)",
    "CROP(GAIN(EMALP(VALUE;30);0.12);-0.6;0.6)",
    "CROP(GAIN(EMALP(VALUE;30);0.12);-0.6;0.6)",
    "GAIN(EMALP(VALUE;10);0.02)",
    "GAIN(EMALP(VALUE;10);0.02)",
};

inline void fillProfiles(testing::CueRig& rig) {
  for (int a = 0; a < 10; ++a) {
    rig.install(0, a, kAir[a]);
    rig.install(1, a, kGround[a]);
  }
  rig.install(0, 10, "CROP(GAIN(EMALP(VALUE;5);1);0;1)");  // belt tensioner
  rig.install(0, 11, "GAIN(EMAHP(VALUE;100);0.1)");
  rig.install(0, 12, "GAIN(EMAHP(VALUE;100);0.1)");
  rig.install(0, 13, "GAIN(EMALP(VALUE;10);0.02)");
  rig.install(0, 14, "GAIN(EMALP(VALUE;10);0.02)");
  rig.install(0, 15, "NOISE(VALUE;0.02;40;1234)");  // road rumble
  rig.install(0, 16, "SINUS(VALUE;0.01;8)");        // engine vibration
  rig.install(0, 17, "GAIN(EMALP(VALUE;5);0.5)");
  rig.install(0, 18, "GAIN(EMALP(VALUE;5);0.5)");
  rig.install(0, 19, "CROP(VALUE;-0.1;0.1)");
  rig.install(0, 20, "CROP(VALUE;-0.1;0.1)");
  rig.install(0, 21, "CROP(GAIN(EMALP(VALUE;50);3);0;255)");  // wind
  for (int i : {1, 2, 4, 5}) setBeltMix(rig.cue.profiles, 0, i, 0.25);
  for (int a = 0; a < 8; ++a) setInputDofLimit(rig.inputLimits, a, -30, 30);
}

// Channel values of tick n: slow, different sines on every input the cue
// table reads.
inline void feedChannels(testing::CueRig& rig, long long n) {
  namespace ch = base;
  double t = static_cast<double>(n) * 0.002;
  double* v = rig.data.values;
  v[ch::lateral_accel_g] = 3 * std::sin(t * 1.3);
  v[ch::longitu_accel_g] = 4 * std::sin(t * 0.7);
  v[ch::vertica_accel_g] = 9.81 + std::sin(t * 5);
  v[ch::yaw_speed] = 20 * std::sin(t * 0.3);
  v[ch::roll_speed] = 15 * std::sin(t * 0.9);
  v[ch::pitch_speed] = 10 * std::sin(t * 1.1);
  v[ch::roll_position] = 30 * std::sin(t * 0.2);
  v[ch::pitch_position] = 10 * std::sin(t * 0.25);
  v[ch::speed] = 60 + 20 * std::sin(t * 0.05);
}

// Take off and land every 2000 ticks, so the AIR/GROUND ramp runs too.
inline int requestedProfile(long long n) { return static_cast<int>((n / 2000) % 2); }

}  // namespace vr::cueing::bench
