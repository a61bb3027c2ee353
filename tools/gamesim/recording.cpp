/*
 * Turns the text of a recorded session into rows of channel values with their ticks, then answers
 * which row is due at a given time. The header line is matched against the channel names once, and
 * the column map it yields steers the parsing of each later line. Parsing stops at the first bad
 * line with a message naming it, and rows already read stay in the output. The time lookups search
 * the rising ticks that the parser enforces, and need at least one row.
 */
#include "tools/gamesim/recording.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace vr::gamesim {

namespace {

// The views point into `line`, so they last only until it is next changed. Empty fields are kept:
// "a,,b" gives three, and an empty line gives one.
void splitFields(const std::string& line, std::vector<std::string_view>& out) {
  out.clear();
  std::string_view rest(line);
  if (!rest.empty() && rest.back() == '\r') rest.remove_suffix(1);  // written on Windows
  for (;;) {
    const std::size_t comma = rest.find(',');
    out.push_back(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

// The copy gives strtod the terminating NUL that a view lacks. The whole field must be consumed,
// so "1.5x" fails.
bool number(std::string_view field, double& value) {
  const std::string text(field);
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && errno != ERANGE;
}

}  // namespace

bool readRecording(std::istream& in, Recording& out, std::string& error) {
  out = {};
  std::string line;
  std::vector<std::string_view> fields;
  if (!std::getline(in, line)) {
    error = "empty file";
    return false;
  }
  splitFields(line, fields);
  const std::size_t columns = fields.size();
  // Column -> channel slot (0: not a channel), and where tick and game_id are.
  std::vector<int> slotOf(columns, 0);
  int tickColumn = -1, gameColumn = -1;
  for (std::size_t c = 0; c < columns; ++c) {
    if (fields[c] == "tick") tickColumn = static_cast<int>(c);
    if (fields[c] == "game_id") gameColumn = static_cast<int>(c);
    for (int k = 0; k < base::simtools_axis4b; ++k)
      if (fields[c] == base::channelNames[k]) {
        // Stored one higher than the name's index, which keeps 0 free to mean no channel; `values`
        // is indexed by this same number.
        slotOf[c] = k + 1;
        ++out.channelColumns;
      }
  }
  if (tickColumn < 0) {
    error = "line 1: no \"tick\" column";
    return false;
  }
  if (out.channelColumns == 0) {
    error = "line 1: no input channel column (lateral_accel, roll_position, ...)";
    return false;
  }
  for (int lineNo = 2; std::getline(in, line); ++lineNo) {
    // Blank lines are skipped but still counted, so error messages match the file's own numbering.
    if (line.empty() || line == "\r") continue;
    if (line.find('\0') != std::string::npos) {
      error = "line " + std::to_string(lineNo) + ": holds a NUL byte: not a recording";
      return false;
    }
    splitFields(line, fields);
    // The host's units row ("unit" in the tick column) right after the
    // header names no values.
    if (lineNo == 2 && fields.size() == columns &&
        fields[static_cast<std::size_t>(tickColumn)] == "unit")
      continue;
    if (fields.size() != columns) {
      error = "line " + std::to_string(lineNo) + ": " + std::to_string(fields.size()) +
              " fields, the header has " + std::to_string(columns);
      return false;
    }
    base::GameData row;
    double tick = 0;
    for (std::size_t c = 0; c < columns; ++c) {
      if (slotOf[c] == 0 && static_cast<int>(c) != tickColumn && static_cast<int>(c) != gameColumn)
        continue;
      double value;
      if (!number(fields[c], value)) {
        error = "line " + std::to_string(lineNo) + ": column " + std::to_string(c + 1) +
                ": not a number: \"" + std::string(fields[c]) + "\"";
        return false;
      }
      const bool counter = static_cast<int>(c) == tickColumn || static_cast<int>(c) == gameColumn;
      // NaN fails too; both become integers below.
      const double limit = static_cast<int>(c) == tickColumn ? 1e15 : 2147483647.0;
      if (counter && !(std::fabs(value) < limit)) {
        error = "line " + std::to_string(lineNo) + ": column " + std::to_string(c + 1) +
                ": not a tick or game number: \"" + std::string(fields[c]) + "\"";
        return false;
      }
      if (static_cast<int>(c) == tickColumn)
        tick = value;
      else if (static_cast<int>(c) == gameColumn) {
        // `rows` is still empty while the first row is parsed, so later rows cannot change the id.
        if (out.rows.empty()) out.gameId = static_cast<int>(value);
      } else
        row.values[slotOf[c]] = value;
    }
    // The cast drops any fraction, so ticks 10.2 and 10.7 both become 10 and the second is
    // refused.
    const auto t = static_cast<std::int64_t>(tick);
    if (!out.ticks.empty() && t <= out.ticks.back()) {
      error = "line " + std::to_string(lineNo) + ": tick " + std::to_string(t) +
              " does not follow tick " + std::to_string(out.ticks.back());
      return false;
    }
    out.ticks.push_back(t);
    out.rows.push_back(row);
  }
  if (out.rows.empty()) {
    error = "no rows after the header";
    return false;
  }
  return true;
}

std::size_t rowAt(const Recording& r, double seconds) {
  // Outside the recording (NaN too): its first or last row, before any
  // conversion to a tick count could overflow.
  if (!(seconds > 0)) return 0;
  if (seconds >= recordingLength(r)) return r.rows.size() - 1;
  // The small addend keeps a quotient just under a whole tick from truncating to the one before.
  const auto tick =
      r.ticks.front() + static_cast<std::int64_t>(seconds / kRecordingTickSeconds + 1e-6);
  // With ticks 100, 101, 105 and 0.006 s, the tick sought is 103; the first later one is at index
  // 2, so row 1 plays.
  const auto after = std::upper_bound(r.ticks.begin(), r.ticks.end(), tick);
  return after == r.ticks.begin() ? 0 : static_cast<std::size_t>(after - r.ticks.begin() - 1);
}

double recordingLength(const Recording& r) {
  return static_cast<double>(r.ticks.back() - r.ticks.front()) * kRecordingTickSeconds;
}

}  // namespace vr::gamesim
