#pragma once
// Profile files: the settings a rig owner tunes, one per line, read
// strictly. Every malformed line is reported as "FILE:LINE: reason" and
// nothing is applied unless the whole file is good, so a typo can never
// leave a rig half configured.
//
//   # comment                  (also after a setting)
//   ready  0|1                 the motion system is ready (cues are computed)
//   filter P A TEXT            filter text of axis A (0-22) in profile P (0 AIR, 1 GROUND)
//   active P A 0|1             switch axis A of profile P off or on
//   input  A MIN MAX           input limits of axis A (0-7), MIN <= MAX
//   rig    A MIN MAX           rig limits of output A (0-5: sway surge heave yaw roll pitch)
//   belt   P I WEIGHT          belt-mix weight I (0-42) of profile P
//   pose   A FACTOR            rig pose factor of output A (0-5): controller units
//                              to the headset client's (sign and scale, default 1)
//
// Numbers use a decimal point; filter texts use the filter language's own
// notation (decimal comma, ';' between arguments).
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vr::host {

struct Library;

struct FilterSetting {
  int profile = 0;
  int axis = 0;
  std::string text;
  int line = 0;  // where it came from, for error messages (0: not from a file)
};

struct ActiveSetting {
  int profile = 0;
  int axis = 0;
  bool on = true;
  int line = 0;
};

struct LimitSetting {
  int axis = 0;
  double min = 0;
  double max = 0;
  int line = 0;
};

struct PoseSetting {
  int axis = 0;
  double factor = 1;
  int line = 0;
};

struct BeltSetting {
  int profile = 0;
  int index = 0;
  double weight = 0;
  int line = 0;
};

// A profile file's settings in file order per kind; a later line for the
// same axis overrides an earlier one when applied.
struct ProfileSettings {
  std::optional<bool> ready;
  std::vector<FilterSetting> filters;
  std::vector<ActiveSetting> active;
  std::vector<LimitSetting> input;
  std::vector<LimitSetting> rig;
  std::vector<BeltSetting> belt;
  std::vector<PoseSetting> pose;

  // The rig limits of output axis 0-5 as the engine will hold them after
  // apply (the last `rig` line for it), none when no line sets them.
  std::optional<LimitSetting> rigLimit(int axis) const;
};

struct ProfileErrors {
  std::vector<std::string> lines;  // "FILE:LINE: reason"
  bool empty() const { return lines.empty(); }
};

// Parses the text of a profile file; `fileName` prefixes every error.
ProfileSettings parseProfile(std::string_view text, const std::string& fileName,
                             ProfileErrors& errors);
// Why (min, max) cannot be a rig limit, "" when it can: the engine refuses
// a NaN, an infinity, a bound past 3.4e38 (the frame's single precision)
// and crossed bounds, and keeps the axis's old limit, so the host refuses
// them before they reach it (profile lines, the dashboard's rig limits).
std::string rigLimitProblem(double min, double max);
// Reads and parses a file; a file that cannot be read is one error "FILE: reason".
ProfileSettings readProfileFile(const std::string& path, ProfileErrors& errors);

// Checks every filter text with the engine's own filter parser (the same
// code the library runs, linked into the host for this), so a profile
// whose filter the engine would refuse is refused whole before anything
// changes: "FILE:LINE: filter '...' refused by the engine: reason".
void checkFilters(const ProfileSettings& settings, const std::string& fileName,
                  ProfileErrors& errors);

// Why the engine refuses a filter text, in the words of its parser (the
// same text getFilterError gives: "at character 11: expected ')' closing
// this '('"); empty for a text that parses.
std::string filterRefusalReason(const std::string& text);

// Hands the settings to the engine: limits, belt mix, pose factors and
// axis switches first, then the filters, then `ready`. A filter the engine refuses is an
// error "FILE:LINE: ..."; everything else is applied regardless, so the
// caller decides (the host stops before starting anything).
void applyProfile(const Library& lib, const ProfileSettings& settings, const std::string& fileName,
                  ProfileErrors& errors);

// The settings in the file format, readable again by parseProfile (save).
std::string formatProfile(const ProfileSettings& settings);
bool writeProfileFile(const std::string& path, const ProfileSettings& settings, std::string& error);

}  // namespace vr::host
