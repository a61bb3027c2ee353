#pragma once
// What the dashboard's profile editor shows: every setting of both profiles
// as the engine holds it now. The engine has no export that reads a filter
// or a limit back, so the host keeps this copy: it starts from the profile
// file the host applied, and each change the engine accepted updates it.
// Only the sampler thread reads or writes it.
#include <array>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "tools/host/profile_file.h"

namespace vr::dashboard {

inline constexpr int kProfiles = 2;
inline constexpr int kAxes = 23;
inline constexpr int kInputAxes = 8;  // axes 0-7 are clamped to input limits
inline constexpr int kRigAxes = 6;    // outputs 0-5 are bounded by rig limits
inline constexpr int kBeltWeights = 43;

struct Range {
  double min = 0;
  double max = 0;
};

struct EditorModel {
  // "" where no filter was installed (the engine's start: every cue 0).
  std::array<std::array<std::string, kAxes>, kProfiles> filters{};
  std::array<std::array<bool, kAxes>, kProfiles> active{};
  std::array<Range, kInputAxes> input{};
  std::array<Range, kRigAxes> rig{};
  // Rig pose factors, controller units to the headset client's (default 1).
  std::array<double, kRigAxes> pose{1, 1, 1, 1, 1, 1};
  std::array<std::array<double, kBeltWeights>, kProfiles> belt{};
  bool ready = false;
  bool motionCancel = false;
  double motionCancelGain = 1.0;
  double motionCancelFilter = 0.0;

  EditorModel();

  // Takes over the settings of a parsed profile file in file order; filter
  // lines whose line number is in `refusedLines` are skipped (the engine
  // kept its chain for them).
  void take(const host::ProfileSettings& settings, const std::vector<int>& refusedLines = {});
  // Every setting in the file format's terms, for saving.
  host::ProfileSettings settings() const;
  nlohmann::json toJson() const;
};

// The line numbers of the "FILE:LINE: ..." errors in `errors`.
std::vector<int> errorLines(const host::ProfileErrors& errors, const std::string& fileName);

}  // namespace vr::dashboard
