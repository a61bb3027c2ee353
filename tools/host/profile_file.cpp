/*
 * Turns profile text into a ProfileSettings, sends such settings to the engine library and writes
 * them back as text. parseProfile checks each line through a LineParser: a good line joins the
 * list for its keyword, a bad one adds an error and is left out, and parsing goes on. The settings
 * therefore come back even when there are errors, and the caller has to look at ProfileErrors
 * before using them. checkFilters tries the filters without a loaded library, while applyProfile
 * needs an open one. Each stored setting keeps its line number, which lets later refusals of a
 * filter point back into the file.
 */
#include "tools/host/profile_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/text_file.h"
#include "cueing/filter.h"
#include "tools/host/library.h"

namespace vr::host {
namespace {

// The results are views into s, not copies, so they last only as long as the text behind it.
// parseProfile also uses their addresses to find where a filter's text begins.
std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    const std::size_t b = i;
    while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    if (i > b) out.push_back(s.substr(b, i - b));
  }
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

// A comment starts at a '#' that begins the line or follows white space.
std::string_view stripComment(std::string_view line) {
  // This holds for filter lines too: "a#b #c" is cut to "a#b ", so filter text can hold a # only
  // directly after a character that is not white space.
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1]))))
      return line.substr(0, i);
  return line;
}

// The whole word must be digits with at most a leading minus: "12x", "+3" and values too large for
// an int are refused.
bool parseInt(std::string_view w, int& out) {
  const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// strtod in the "C" locale the host never leaves; the whole word must be a
// finite number.
bool parseNumber(std::string_view w, double& out) {
  // strtod needs a terminated string, which a view is not, hence the copy.
  if (w.empty() || w.size() > 64) return false;
  const std::string s(w);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The finite test turns away "nan", "inf" and overflowing text such as 1e999.
  return end == s.c_str() + s.size() && std::isfinite(out);
}

// Checks one line and reports only its first failure. Once ok is false the returned values mean
// nothing, so callers test it before each further step and before storing the result. It holds
// references, so it must not outlive the file name and the error list.
struct LineParser {
  const std::string& file;
  int line;
  ProfileErrors& errors;
  bool ok = true;

  void fail(const std::string& reason) {
    if (ok) errors.lines.push_back(file + ":" + std::to_string(line) + ": " + reason);
    ok = false;
  }
  // Both bounds are allowed values. An out-of-range number is still returned, so only ok tells
  // whether it may be used.
  int integer(std::string_view w, const char* what, int lo, int hi) {
    int v = 0;
    if (!parseInt(w, v)) {
      fail(std::string("bad ") + what + " '" + std::string(w) + "' (a whole number " +
           std::to_string(lo) + "-" + std::to_string(hi) + ")");
    } else if (v < lo || v > hi) {
      fail(std::string(what) + " " + std::to_string(v) + " out of range " + std::to_string(lo) +
           "-" + std::to_string(hi));
    }
    return v;
  }
  double number(std::string_view w, const char* what) {
    double v = 0;
    if (!parseNumber(w, v)) {
      // "1,5" is a likely slip where the comma is the decimal sign, so it gets its own hint.
      const bool comma = w.find(',') != std::string_view::npos;
      fail(std::string("bad ") + what + " '" + std::string(w) + "'" +
           (comma ? " (limits use a decimal point)" : " (a number)"));
    }
    return v;
  }
  // n counts the keyword as well: "ready 1" is two words. With too many, w[n] is the first surplus
  // one.
  void count(const std::vector<std::string_view>& w, std::size_t n, const char* usage) {
    if (w.size() < n)
      fail(std::string("too few values: ") + usage);
    else if (w.size() > n)
      fail("unexpected '" + std::string(w[n]) + "' after the setting: " + usage);
  }
};

// Shown for an unknown keyword; it has to be kept in step with the branches of parseProfile by
// hand.
const char* kKeywordList = "ready, filter, active, input, rig, belt, pose";

}  // namespace

// An empty result means the pair is fine; equal limits are allowed. The finite test comes first
// because comparisons with NaN are false and would let it through the later ones.
std::string rigLimitProblem(double min, double max) {
  if (!std::isfinite(min) || !std::isfinite(max)) return "a rig limit must be a finite number";
  // Just under the largest single-precision value, so a limit that passes cannot overflow when
  // narrowed.
  constexpr double kLargest = 3.4e38;
  if (std::fabs(min) > kLargest || std::fabs(max) > kLargest)
    return "a rig limit must be within -3.4e38 to 3.4e38 (the frame carries single precision)";
  if (min > max) return "the minimum must not be above the maximum";
  return "";
}

// The last setting for the axis wins; nothing is returned when the profile has none.
std::optional<LimitSetting> ProfileSettings::rigLimit(int axis) const {
  std::optional<LimitSetting> found;
  for (const LimitSetting& r : rig)
    if (r.axis == axis) found = r;
  return found;
}

ProfileSettings parseProfile(std::string_view text, const std::string& fileName,
                             ProfileErrors& errors) {
  ProfileSettings s;
  int lineNo = 0;
  while (!text.empty()) {
    // A last line without a newline is taken whole, and a newline at the end of the file adds no
    // extra empty line.
    const std::size_t nl = text.find('\n');
    std::string_view raw = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // Tested before comments are stripped, so a NUL inside a comment is refused as well.
    if (raw.find('\0') != std::string_view::npos) {
      // The engine takes a filter as a C string: a NUL would cut it short.
      LineParser{fileName, lineNo, errors}.fail("holds a NUL byte (a profile is text)");
      continue;
    }
    const std::string_view body = stripComment(raw);
    const auto w = words(body);
    if (w.empty()) continue;
    LineParser p{fileName, lineNo, errors};
    const std::string_view key = w[0];
    if (key == "ready") {
      p.count(w, 2, "ready 0|1");
      if (p.ok) {
        const int v = p.integer(w[1], "ready value", 0, 1);
        // Stays unset without a ready line, and applyProfile then leaves the engine's state alone.
        // A later ready line replaces an earlier one.
        if (p.ok) s.ready = v == 1;
      }
    } else if (key == "filter") {
      // count() does not fit here: the text may hold spaces, so the number of words has no upper
      // limit.
      if (w.size() < 4) {
        p.fail("too few values: filter PROFILE AXIS TEXT");
        continue;
      }
      FilterSetting f;
      f.profile = p.integer(w[1], "profile", 0, 1);
      if (p.ok) f.axis = p.integer(w[2], "axis", 0, 22);
      if (!p.ok) continue;
      // The text is the rest of the line, inner spaces kept (the engine
      // decides what they mean).
      const std::size_t at = static_cast<std::size_t>(w[3].data() - body.data());
      f.text = std::string(trim(body.substr(at)));
      f.line = lineNo;
      s.filters.push_back(std::move(f));
    } else if (key == "active") {
      p.count(w, 4, "active PROFILE AXIS 0|1");
      ActiveSetting a;
      if (p.ok) a.profile = p.integer(w[1], "profile", 0, 1);
      if (p.ok) a.axis = p.integer(w[2], "axis", 0, 22);
      if (p.ok) a.on = p.integer(w[3], "switch", 0, 1) == 1;
      a.line = lineNo;
      if (p.ok) s.active.push_back(a);
    } else if (key == "input" || key == "rig") {
      // The two keywords share one syntax and differ in their axis range, the extra rig check and
      // the list they go to.
      const bool input = key == "input";
      p.count(w, 4, input ? "input AXIS MIN MAX" : "rig AXIS MIN MAX");
      LimitSetting l;
      // Only axes 0-7 are clamped to input limits, and only outputs 0-5
      // reach the rig: a limit elsewhere would silently do nothing.
      if (p.ok) l.axis = p.integer(w[1], "axis", 0, input ? 7 : 5);
      if (p.ok) l.min = p.number(w[2], "minimum");
      if (p.ok) l.max = p.number(w[3], "maximum");
      if (p.ok && l.min > l.max)
        p.fail("minimum " + std::string(w[2]) + " is above maximum " + std::string(w[3]));
      // The values are finite and in order by now, so only the single-precision bound can still
      // fail.
      if (p.ok && !input)
        if (const std::string why = rigLimitProblem(l.min, l.max); !why.empty()) p.fail(why);
      l.line = lineNo;
      if (p.ok) (input ? s.input : s.rig).push_back(l);
    } else if (key == "belt") {
      p.count(w, 4, "belt PROFILE INDEX WEIGHT");
      BeltSetting b;
      // Each value is read only if the one before it was good, so the message names the first bad
      // word from the left.
      if (p.ok) b.profile = p.integer(w[1], "profile", 0, 1);
      if (p.ok) b.index = p.integer(w[2], "belt index", 0, 42);
      if (p.ok) b.weight = p.number(w[3], "weight");
      b.line = lineNo;
      if (p.ok) s.belt.push_back(b);
    } else if (key == "pose") {
      p.count(w, 3, "pose AXIS FACTOR");
      PoseSetting f;
      if (p.ok) f.axis = p.integer(w[1], "axis", 0, 5);
      if (p.ok) f.factor = p.number(w[2], "factor");
      f.line = lineNo;
      if (p.ok) s.pose.push_back(f);
    } else {
      p.fail("unknown keyword '" + std::string(key) + "' (known: " + kKeywordList + ")");
    }
  }
  return s;
}

// A file that cannot be read gives empty settings, just as one with only comments does; the added
// error is the difference.
ProfileSettings readProfileFile(const std::string& path, ProfileErrors& errors) {
  std::string text, error;
  if (!base::readTextFile(path, base::kProfileMaxBytes, "1 MB, the most a profile may be", text,
                          error)) {
    errors.lines.push_back(error);
    return {};
  }
  return parseProfile(text, path, errors);
}

// The engine's own parser (the host links it for this check), so the reason
// is the one the library gives through getFilterError.
std::string filterRefusalReason(const std::string& text) {
  // An empty result means the engine accepts the text. The parsed filter is dropped at once, as
  // only its validity matters here.
  cueing::FilterError why;
  try {
    if (cueing::parseFilterString(text, &why)->valid.load()) return {};
  } catch (const std::exception&) {
    return "out of memory while parsing";
  }
  return why.text();
}

// Goes through all filters instead of stopping at the first refusal, so one run lists every bad
// one.
void checkFilters(const ProfileSettings& s, const std::string& fileName, ProfileErrors& errors) {
  for (const FilterSetting& f : s.filters) {
    const std::string why = filterRefusalReason(f.text);
    if (!why.empty())
      errors.lines.push_back(fileName + ":" + std::to_string(f.line) + ": filter '" + f.text +
                             "' refused by the engine: " + why);
  }
}

// The library must be open, as its entry points are called without a null test, getFilterError
// excepted. Limits, belt weights, pose factors and switches go in before the filters, and the
// ready state last, once everything else has been sent. A refused filter is recorded and the rest
// still goes in.
void applyProfile(const Library& lib, const ProfileSettings& s, const std::string& fileName,
                  ProfileErrors& errors) {
  // The cast relies on the parser's range of 0 to 7; a negative axis would turn into a huge one.
  for (const LimitSetting& l : s.input)
    lib.SetInputDofLimitValue(static_cast<unsigned>(l.axis), l.min, l.max);
  for (const LimitSetting& l : s.rig) lib.SetRigDofLimitValue(l.axis, l.min, l.max);
  for (const BeltSetting& b : s.belt) lib.setBelt_Mix(b.profile, b.index, b.weight);
  // parseProfile lets only finite factors of axes 0-5 through, which the
  // engine always takes.
  for (const PoseSetting& f : s.pose) lib.setRigPoseAxisScale(f.axis, f.factor);
  for (const ActiveSetting& a : s.active) lib.setActiveAxis(a.profile, a.axis, a.on ? 1 : 0);
  for (const FilterSetting& f : s.filters) {
    if (lib.setcheckFilterstring(f.profile, f.axis, f.text.c_str()) == 1) continue;
    // The engine's own reason, asked on this thread right after the refusal.
    const char* why = lib.getFilterError ? lib.getFilterError() : nullptr;
    errors.lines.push_back(fileName + ":" + std::to_string(f.line) + ": filter '" + f.text +
                           "' refused by the engine: " + (why && *why ? why : "no reason given"));
  }
  if (s.ready) lib.setMotionsystemready(*s.ready ? 1 : 0);
}

namespace {
// Tries more digits until the text reads back equal: 2.5 fails with one digit and passes with two.
// Seventeen digits are enough for every double, so b is the fallback.
std::string number(double v) {
  char b[64];
  std::snprintf(b, sizeof b, "%.17g", v);
  // Shortest text that reads back to the same double.
  for (int prec = 1; prec < 17; ++prec) {
    char t[64];
    std::snprintf(t, sizeof t, "%.*g", prec, v);
    if (std::strtod(t, nullptr) == v) return t;
  }
  return b;
}
}  // namespace

// Writes the syntax parseProfile reads. Settings are grouped by keyword but keep their order
// within a group, so the last of several for one axis stays last. Comments and the original layout
// are not kept.
std::string formatProfile(const ProfileSettings& s) {
  std::ostringstream o;
  o << "# Vellorapid profile (format: see the README, \"Profile files\")\n";
  if (s.ready) o << "ready " << (*s.ready ? 1 : 0) << "\n";
  for (const LimitSetting& l : s.rig)
    o << "rig " << l.axis << " " << number(l.min) << " " << number(l.max) << "\n";
  for (const LimitSetting& l : s.input)
    o << "input " << l.axis << " " << number(l.min) << " " << number(l.max) << "\n";
  for (const PoseSetting& f : s.pose) o << "pose " << f.axis << " " << number(f.factor) << "\n";
  for (const BeltSetting& b : s.belt)
    o << "belt " << b.profile << " " << b.index << " " << number(b.weight) << "\n";
  for (const ActiveSetting& a : s.active)
    o << "active " << a.profile << " " << a.axis << " " << (a.on ? 1 : 0) << "\n";
  for (const FilterSetting& f : s.filters)
    o << "filter " << f.profile << " " << f.axis << " " << f.text << "\n";
  return o.str();
}

bool writeProfileFile(const std::string& path, const ProfileSettings& s, std::string& error) {
  // Written beside the target and renamed over it, so a crash mid-write
  // never leaves a truncated profile.
  const std::string tmp = path + ".tmp";
  {
    // The block around the stream closes it before the rename, since Windows does not let a file
    // held open like this be moved.
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << formatProfile(s);
    // Pushes buffered bytes out now, so that a full disk shows in the stream's state before the
    // old profile is replaced.
    out.flush();
    if (!out) {
      error = "cannot write " + tmp;
      return false;
    }
  }
  std::error_code ec;
  // The error_code form reports a failure instead of throwing. The target then keeps its old
  // content and the .tmp file stays beside it.
  std::filesystem::rename(tmp, path, ec);
  if (ec) {
    error = "cannot replace " + path + ": " + ec.message();
    return false;
  }
  return true;
}

}  // namespace vr::host
