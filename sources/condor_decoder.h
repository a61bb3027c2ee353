#pragma once
// Condor 2's text datagrams: "key=value" lines (CR LF line ends). The last
// value of every known key is kept, so a key missing from one datagram
// contributes its previous value. Pure.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kCondorMinLength = 42;  // 41 bytes or less carry nothing
inline constexpr std::size_t kCondorHudCapacity = 255;

// The known keys, in the order Condor documents them. Only twelve feed
// channels; the rest are kept because a datagram may carry them.
enum CondorKey : int {
  ck_time,
  ck_slipball,
  ck_altitude,
  ck_vario,
  ck_evario,
  ck_nettovario,
  ck_integrator,
  ck_compass,
  ck_turnrate,
  ck_yawstringangle,
  ck_radiofrequency,
  ck_yaw,
  ck_pitch,
  ck_bank,
  ck_quaternionx,
  ck_quaterniony,
  ck_quaternionz,
  ck_ax,
  ck_ay,
  ck_az,
  ck_vx,
  ck_vy,
  ck_vz,
  ck_rollrate,
  ck_pitchrate,
  ck_yawrate,
  ck_gforce,
  ck_height,
  ck_wheelheight,
  ck_turbulencestrength,
  ck_surfaceroughness,
  ck_hudmessages,
  ck_flaps,
  ck_mc,
  ck_water,
  kCondorKeyCount
};

extern const char* const condorKeyNames[kCondorKeyCount];

// The stored values, kept between datagrams and across reconnections.
struct CondorValues {
  float value[kCondorKeyCount] = {};  // unused for flaps and hudmessages
  std::int32_t flaps = 0;
  // The HUD text as sent, cut at kCondorHudCapacity characters; a fixed
  // buffer so no datagram allocates.
  char hudmessages[kCondorHudCapacity + 1] = {};
};

// The key of one line ("pitch" -> ck_pitch), exact and case-sensitive;
// -1 for an unknown key.
int condorKeyIndex(const char* key, std::size_t length);

// Applies one datagram: every known "key=value" line is stored, then the
// twelve channels are set from the stored values and the adding gravity
// split runs. False, touching nothing, for 41 bytes or less. Pure.
bool decodeCondor(std::span<const std::uint8_t> datagram, CondorValues& stored,
                  base::GameData& data);

}  // namespace vr::sources
