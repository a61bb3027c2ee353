#pragma once
// A recorded drive or flight, as the host's --record writes it: a header
// row, a units row (the word "unit" in the tick column; older recordings
// have none), then one row per engine tick; the first columns are `tick` (the
// engine's tick index, one every 2 ms) and `game_id`, then the input
// channels under the names getGameDataNames gives them, then the cue
// outputs. gamesim --replay reads the channels by those names and ignores
// every other column, so a recording from a later host with more columns
// still plays. Pure: text in, rows out.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "base/game_data.h"

namespace vr::gamesim {

inline constexpr double kRecordingTickSeconds = 0.002;

struct Recording {
  std::vector<std::int64_t> ticks;   // per row, rising
  std::vector<base::GameData> rows;  // the channels of each row; others zero
  int gameId = -1;                   // of the first row
  int channelColumns = 0;            // channels the header named
};

// False with a one-line reason ("line 7: 40 fields, the header has 66")
// for a file that is not such a recording: no header, no `tick` column or
// no channel column, a row of another length, a field that is not a
// number, ticks that do not rise, or no rows at all.
bool readRecording(std::istream& in, Recording& out, std::string& error);

// The row playing `seconds` after the first row: the last one whose tick
// time has come.
std::size_t rowAt(const Recording& r, double seconds);
// Seconds from the first row to the last.
double recordingLength(const Recording& r);

}  // namespace vr::gamesim
