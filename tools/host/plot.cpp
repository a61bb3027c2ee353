/*
 * Reads a recorded CSV into a table of numbers and draws chosen columns of it against time as one
 * SVG string. readRecording lets through only rows as wide as the header and with a finite tick,
 * and plotSvg indexes rows on the strength of that. plotSvg first turns channel names into column
 * indexes, then finds the time and value ranges, and only then writes grid, axes, paths and
 * legend, since every coordinate depends on both ranges. A failure returns false with its reason
 * in the caller's error string.
 */
#include "tools/host/plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "base/text_file.h"
#include "tools/host/recorder.h"

namespace vr::host {

// With a repeated name the first column wins. The search is linear, so plotSvg looks its channels
// up once, before it walks the rows.
int Recording::column(const std::string& name) const {
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i] == name) return static_cast<int>(i);
  return -1;
}

namespace {

// Splits at every comma, with no quoting. Empty fields are kept: "a,,b" gives three fields, a
// trailing comma adds an empty last one and an empty line gives one empty field, so the result is
// never empty.
std::vector<std::string> splitCsv(const std::string& line) {
  std::vector<std::string> out;
  std::size_t b = 0;
  for (;;) {
    const std::size_t c = line.find(',', b);
    out.push_back(line.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  return out;
}

// strtod also takes "nan" and "inf", so these pass as numbers; readRecording refuses them for the
// tick only.
bool readNumber(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  // The whole field must be used up: in "1.5x" strtod stops at the x and the field is refused.
  return end == s.c_str() + s.size();
}

// Makes text fit for SVG element content and for attributes in double quotes. A single quote is
// left as it is, so the result must not go into a single-quoted attribute.
std::string escape(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '<')
      o += "&lt;";
    else if (c == '>')
      o += "&gt;";
    else if (c == '&')
      o += "&amp;";
    else if (c == '"')
      o += "&quot;";
    else
      o += c;
  }
  return o;
}

// 1, 2 or 5 times a power of ten, so that about `n` steps span `range`.
double niceStep(double range, int n) {
  // Needs a range above zero, as the logarithm has no finite value otherwise. For range 7 and n
  // 10, raw is 0.7 and p is 0.1; 0.1, 0.2 and 0.5 are too small, so the step is 1.
  const double raw = range / n;
  const double p = std::pow(10.0, std::floor(std::log10(raw)));
  for (double m : {1.0, 2.0, 5.0, 10.0})
    if (raw <= m * p) return m * p;
  // Reached only if rounding in log10 or pow leaves raw just above ten times p.
  return 10 * p;
}

// The grid's positions from `from` to `to` at `step`, computed from an
// index so a step below the values' resolution cannot stall the loop; at
// most a few dozen lines.
std::vector<double> gridLines(double from, double to, double step) {
  std::vector<double> out;
  // Written as a negation so that a NaN step is turned away too.
  if (!(step > 0) || !std::isfinite(from) || !std::isfinite(to)) return out;
  // The index of the first multiple of step at or above from: 0.3 with step 0.5 gives 1, so the
  // first line is at 0.5.
  const double first = std::ceil(from / step);
  for (int i = 0; i < 64; ++i) {
    const double v = (first + i) * step;
    // The small allowance keeps a last line that rounding has put a hair above to.
    if (v > to + step * 1e-6) break;
    if (!out.empty() && v <= out.back()) break;  // no longer advances
    out.push_back(v);
  }
  return out;
}

// For pixel coordinates: a tenth of a pixel is fine enough and keeps the paths short.
std::string num(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f", v);
  return b;
}

// Six significant digits at most. Anything under 1e-12 in size prints as 0, so neither rounding
// residue nor a negative zero shows on an axis.
std::string label(double v) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", std::fabs(v) < 1e-12 ? 0.0 : v);
  return b;
}

const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd",
                                "#8c564b", "#e377c2", "#17becf", "#7f7f7f", "#bcbd22"};

}  // namespace

bool readRecording(const std::string& path, Recording& out, std::string& error) {
  error = base::checkTextFile(path, base::kRecordingMaxBytes, "what --record writes in a day");
  if (!error.empty()) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  // Cleared only once the file is open; the two earlier failures leave the caller's previous
  // recording untouched.
  out = {};
  std::string line;
  int n = 0;
  base::BoundedLines bounded(in, path, base::kRecordingMaxBytes, "what --record writes in a day");
  while (bounded.next(line, error)) {
    // Blank lines count too, so the number in a message is the line's number in the file.
    ++n;
    // The stream is binary, so a CRLF file leaves its carriage return here, where it would spoil
    // the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (n == 1) {
      out.columns = splitCsv(line);
      if (out.columns.size() < 2 || out.columns[0] != "tick") {
        error = path + ":1: not a recording (the header must begin with tick)";
        return false;
      }
      continue;
    }
    if (line.empty()) continue;
    const auto fields = splitCsv(line);
    if (n == 2 && !fields.empty() && fields[0] == "unit") {
      if (fields.size() != out.columns.size()) {
        error = path + ":2: " + std::to_string(fields.size()) + " units, the header has " +
                std::to_string(out.columns.size());
        return false;
      }
      // The word "unit" stays as entry 0, which keeps units and columns on the same index.
      out.units = fields;
      continue;
    }
    if (fields.size() != out.columns.size()) {
      error = path + ":" + std::to_string(n) + ": " + std::to_string(fields.size()) +
              " fields, the header has " + std::to_string(out.columns.size());
      return false;
    }
    std::vector<double> row(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (!readNumber(fields[i], row[i])) {
        error = path + ":" + std::to_string(n) + ": bad number '" + fields[i] + "' in column " +
                out.columns[i];
        return false;
      }
    }
    // The time axis is drawn from the ticks: one that is not a finite
    // number has no place on it.
    if (!std::isfinite(row[0])) {
      error = path + ":" + std::to_string(n) + ": tick '" + fields[0] + "' is not a finite number";
      return false;
    }
    out.rows.push_back(std::move(row));
  }
  // The loop ends both at the end of the file and on a read error; only the error text tells them
  // apart.
  if (!error.empty()) return false;
  // A file with just a header passes here; plotSvg is the one that refuses a recording without
  // rows.
  if (n == 0) {
    error = path + ": empty file";
    return false;
  }
  return true;
}

// The order of the tests matters: rotations come before the general endings, so "yaw_speed" gives
// deg/s while another name ending in "_speed" gives m/s.
std::string channelUnit(const std::string& name) {
  auto ends = [&](const char* t) {
    const std::string x = t;
    return name.size() >= x.size() && name.compare(name.size() - x.size(), x.size(), x) == 0;
  };
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  auto starts = [&](const char* t) { return name.rfind(t, 0) == 0; };
  if (starts("cue")) return "rig units";
  // With or without gravity, the accelerations are in m/s^2.
  if (ends("_accel_g") || ends("_gravi")) return "m/s^2";
  const bool rotation = starts("yaw_") || starts("roll_") || starts("pitch_");
  if (rotation && ends("_position")) return "deg";
  if (rotation && ends("_speed")) return "deg/s";
  if (rotation && ends("_accel")) return "deg/s^2";
  if (ends("_speed") || name == "speed") return "m/s";
  if (ends("_accel")) return "m/s^2";
  if (name == "rpm") return "rpm";
  return "";
}

std::string columnUnit(const Recording& rec, const std::string& name) {
  const int c = rec.column(name);
  // Without a units row units is empty, so the size test fails and the name decides. An empty
  // entry in a units row is returned as it stands.
  if (c >= 0 && static_cast<std::size_t>(c) < rec.units.size())
    return rec.units[static_cast<std::size_t>(c)];
  return channelUnit(name);
}

bool plotSvg(const Recording& rec, const PlotOptions& o, std::string& svg, std::string& error) {
  std::vector<std::string> chans = o.channels;
  if (chans.empty())
    for (int c = 0; c < 6; ++c) chans.push_back(cueColumn(c));
  std::vector<int> cols;
  for (const std::string& c : chans) {
    const int i = rec.column(c);
    // The tick is the time axis, so it cannot be drawn as a channel as well.
    if (i < 0 || c == "tick") {
      error = "no channel '" + c + "' in the recording";
      return false;
    }
    cols.push_back(i);
  }
  if (rec.rows.empty()) {
    error = "the recording has no rows";
    return false;
  }
  const int tickCol = rec.column("tick");
  // The time range comes from the first and last row alone, so it relies on rows in rising tick
  // order. At 0.002 s per tick, tick 5000 is at 10 s.
  const double t0 = rec.rows.front()[tickCol] * o.secondsPerTick;
  double t1 = rec.rows.back()[tickCol] * o.secondsPerTick;
  // At large magnitudes one tick is below a double's resolution: widen by
  // a fraction of the value instead, so the scale never divides by zero.
  if (!(t1 > t0)) t1 = t0 + std::max(o.secondsPerTick, std::fabs(t0) * 1e-9);
  if (!(t1 > t0) || !std::isfinite(t1 - t0)) {
    error = "the recording's ticks span no drawable time";
    return false;
  }
  // Starting from inverted infinities lets the first finite value set both ends.
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (const auto& r : rec.rows)
    for (int c : cols)
      if (std::isfinite(r[c])) lo = std::min(lo, r[c]), hi = std::max(hi, r[c]);
  // No finite value in the chosen channels: an arbitrary range still gives axes, with empty paths.
  if (!std::isfinite(lo)) lo = -1, hi = 1;
  // A flat channel would make the scale divide by zero. A constant 3 is widened to 2 to 4, and the
  // padding makes that 1.9 to 4.1.
  if (hi - lo < 1e-9) {
    const double widen = std::max(1.0, std::fabs(hi) * 1e-6);
    lo -= widen, hi += widen;
  }
  const double pad = (hi - lo) * 0.05;
  lo -= pad;
  hi += pad;
  // Two finite ends can lie further apart than a double can hold, such as -1e308 and 1e308.
  if (!std::isfinite(hi - lo)) {
    error = "the values span more than a plot can scale (" + label(lo) + " to " + label(hi) + ")";
    return false;
  }

  // The margins leave a plot area of 700 by 420; the wide right one holds the legend.
  const double W = 1000, H = 520, L = 80, R = 220, T = 40, B = 60;
  const double pw = W - L - R, ph = H - T - B;
  auto X = [&](double t) { return L + (t - t0) / (t1 - t0) * pw; };
  // SVG's y grows downwards, so hi maps to the top edge at 40 and lo to the bottom at 460.
  auto Y = [&](double v) { return T + (hi - v) / (hi - lo) * ph; };

  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
    << "\" viewBox=\"0 0 " << W << " " << H << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  if (!o.title.empty())
    s << "<text x=\"" << L << "\" y=\"24\" font-size=\"15\">" << escape(o.title) << "</text>\n";
  // Grid and tick labels.
  s << "<g stroke=\"#ddd\" stroke-width=\"1\">\n";
  const double xs = niceStep(t1 - t0, 10), ys = niceStep(hi - lo, 8);
  // Labels are collected apart and written after the grid group closes; inside it they would
  // inherit its grey stroke.
  std::ostringstream labels;
  for (const double t : gridLines(t0, t1, xs)) {
    s << "<line x1=\"" << num(X(t)) << "\" y1=\"" << T << "\" x2=\"" << num(X(t)) << "\" y2=\""
      << T + ph << "\"/>\n";
    labels << "<text x=\"" << num(X(t)) << "\" y=\"" << T + ph + 18 << "\" text-anchor=\"middle\">"
           << label(t) << "</text>\n";
  }
  for (const double v : gridLines(lo, hi, ys)) {
    s << "<line x1=\"" << L << "\" y1=\"" << num(Y(v)) << "\" x2=\"" << L + pw << "\" y2=\""
      << num(Y(v)) << "\"/>\n";
    labels << "<text x=\"" << L - 6 << "\" y=\"" << num(Y(v) + 4) << "\" text-anchor=\"end\">"
           << label(v) << "</text>\n";
  }
  s << "</g>\n" << labels.str();
  // Axes.
  s << "<g stroke=\"black\" stroke-width=\"1.5\">\n<line x1=\"" << L << "\" y1=\"" << T + ph
    << "\" x2=\"" << L + pw << "\" y2=\"" << T + ph << "\"/>\n<line x1=\"" << L << "\" y1=\"" << T
    << "\" x2=\"" << L << "\" y2=\"" << T + ph << "\"/>\n</g>\n";
  s << "<text x=\"" << L + pw / 2 << "\" y=\"" << H - 15
    << "\" text-anchor=\"middle\">time (s)</text>\n";
  std::string units;
  for (const std::string& c : chans) {
    const std::string u = columnUnit(rec, c);
    if (!u.empty() && units.find(u) == std::string::npos) units += (units.empty() ? "" : ", ") + u;
  }
  s << "<text transform=\"translate(20," << T + ph / 2
    << ") rotate(-90)\" text-anchor=\"middle\">value"
    << (units.empty() ? "" : " (" + escape(units) + ")") << "</text>\n";

  // One path per channel. Long recordings keep their shape at a fraction
  // of the points: per pixel column, the first, lowest, highest and last
  // value in time order.
  const std::size_t columnsWide = static_cast<std::size_t>(pw);
  for (std::size_t k = 0; k < cols.size(); ++k) {
    const int c = cols[k];
    std::ostringstream d;
    // True while the last point was drawn. A value that is not finite lifts the pen, so the next
    // good one starts a new subpath and the gap stays visible.
    bool pen = false;
    auto point = [&](const std::vector<double>& r) {
      if (!std::isfinite(r[c])) {
        pen = false;
        return;
      }
      d << (pen ? " L" : (d.tellp() > 0 ? " M" : "M")) << num(X(r[tickCol] * o.secondsPerTick))
        << " " << num(Y(r[c]));
      pen = true;
    };
    // Thinning keeps up to four points for each of the 700 pixel columns, so it can save nothing
    // up to 2800 rows.
    if (rec.rows.size() <= 4 * columnsWide) {
      for (const auto& r : rec.rows) point(r);
    } else {
      std::size_t i = 0;
      for (std::size_t px = 0; px < columnsWide && i < rec.rows.size(); ++px) {
        // Multiplying before dividing spreads the remainder over the columns and makes the last
        // one end exactly at the last row.
        const std::size_t end = std::min(rec.rows.size(), (px + 1) * rec.rows.size() / columnsWide);
        if (i >= end) continue;
        std::size_t mn = i, mx = i;
        for (std::size_t j = i; j < end; ++j) {
          if (rec.rows[j][c] < rec.rows[mn][c]) mn = j;
          if (rec.rows[j][c] > rec.rows[mx][c]) mx = j;
        }
        // Sorted by row index so the line never runs back in time, which also puts equal picks
        // side by side for the test below. Rows 0 to 9 with the lowest at 7 and the highest at 3
        // give 0, 3, 7, 9.
        std::size_t pick[4] = {i, std::min(mn, mx), std::max(mn, mx), end - 1};
        for (std::size_t q = 0; q < 4; ++q)
          if (q == 0 || pick[q] != pick[q - 1]) point(rec.rows[pick[q]]);
        i = end;
      }
    }
    // After ten channels the colours start again.
    const char* colour = kColours[k % (sizeof kColours / sizeof *kColours)];
    s << "<path data-channel=\"" << escape(chans[k]) << "\" fill=\"none\" stroke=\"" << colour
      << "\" stroke-width=\"1.3\" d=\"" << d.str() << "\"/>\n";
    // Legend entry.
    const double ly = T + 10 + 20 * static_cast<double>(k);
    std::string text = chans[k];
    const std::string meaning =
        chans[k].rfind("cue", 0) == 0 ? cueMeaning(std::atoi(chans[k].c_str() + 3)) : "";
    if (!meaning.empty()) text += " " + meaning;
    const std::string u = columnUnit(rec, chans[k]);
    if (!u.empty()) text += " (" + u + ")";
    s << "<line x1=\"" << L + pw + 15 << "\" y1=\"" << ly << "\" x2=\"" << L + pw + 40 << "\" y2=\""
      << ly << "\" stroke=\"" << colour << "\" stroke-width=\"3\"/>\n<text x=\"" << L + pw + 46
      << "\" y=\"" << ly + 4 << "\">" << escape(text) << "</text>\n";
  }
  s << "</svg>\n";
  // Set only on success; a failed call leaves the caller's string alone.
  svg = s.str();
  return true;
}

}  // namespace vr::host
