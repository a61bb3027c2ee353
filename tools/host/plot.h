#pragma once
// `host plot`: a recording (--record CSV) drawn as an SVG a person opens in
// any browser: the chosen channels against time, with axes, units and a
// legend, one <path> per channel.
#include <string>
#include <vector>

namespace vr::host {

struct Recording {
  std::vector<std::string> columns;
  std::vector<std::string> units;  // the units row's, one per column; empty for an older file
  std::vector<std::vector<double>> rows;      // one value per column
  int column(const std::string& name) const;  // -1 when absent
};

bool readRecording(const std::string& path, Recording& out, std::string& error);

// Reads a CSV with a header row, the units row when the file has one
// ("unit" in the tick column), then the rows; errors are "FILE:LINE: reason".
// The unit a channel's values are in, for a recording without a units row:
// the common convention's, from its name ("m/s^2", "deg", ...), "" when
// unknown.
std::string channelUnit(const std::string& name);
// The recording's own unit of a column when it has a units row, else
// channelUnit(name).
std::string columnUnit(const Recording& rec, const std::string& name);

struct PlotOptions {
  std::vector<std::string> channels;  // empty: cue0-cue5 (the rig's six axes)
  std::string title;
  double secondsPerTick = 0.002;  // the engine's tick
};

// The SVG text; false with a reason when a channel is not in the recording
// or the recording has no rows.
bool plotSvg(const Recording& rec, const PlotOptions& options, std::string& svg,
             std::string& error);

}  // namespace vr::host
