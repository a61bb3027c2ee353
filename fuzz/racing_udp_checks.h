#pragma once
// What must hold after any datagram through a racing decoder: one that is
// not applied leaves the record as it was; an applied one touches only
// channel slots (never slot 0, the belt sum or the cue arrays).
#include <cstddef>
#include <cstring>

#include "base/game_data.h"
#include "fuzz/flight_decoder_checks.h"

namespace vr::fuzzing {

inline void checkOnlyChannelsChanged(const base::GameData& before, const base::GameData& after) {
  check(std::memcmp(&before.values[0], &after.values[0], sizeof(double)) == 0);
  check(std::memcmp(&before.values[base::kBeltSumSlot], &after.values[base::kBeltSumSlot],
                    sizeof(double)) == 0);
  check(std::memcmp(before.cueOutput, after.cueOutput,
                    sizeof before - offsetof(base::GameData, cueOutput)) == 0);
}

}  // namespace vr::fuzzing
