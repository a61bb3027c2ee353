/*
 * Converts between the profile format's sparse lists and the model's full arrays. take() lays
 * parsed entries over what the model holds, settings() lists the values that differ from the
 * defaults, and toJson() dumps the arrays. errorLines() turns error texts into the line numbers
 * that take() skips.
 */
#include "tools/host/dashboard/editor_model.h"

#include <charconv>

namespace vr::dashboard {

// settings() writes out only the inactive axes, so a fresh model must start with all of them
// active for a saved file to read back the same.
EditorModel::EditorModel() {
  for (auto& p : active) p.fill(true);
  for (auto& p : belt) p.fill(0.0);
}

void EditorModel::take(const host::ProfileSettings& s, const std::vector<int>& refusedLines) {
  auto refused = [&](int line) {
    for (int l : refusedLines)
      if (l == line && line != 0) return true;
    return false;
  };
  if (s.ready) ready = *s.ready;
  for (const auto& f : s.filters)
    if (!refused(f.line)) filters[f.profile][f.axis] = f.text;
  for (const auto& a : s.active) active[a.profile][a.axis] = a.on;
  for (const auto& l : s.input)
    if (l.axis >= 0 && l.axis < kInputAxes) input[l.axis] = {l.min, l.max};
  for (const auto& l : s.rig)
    if (l.axis >= 0 && l.axis < kRigAxes) rig[l.axis] = {l.min, l.max};
  for (const auto& b : s.belt) belt[b.profile][b.index] = b.weight;
  for (const auto& f : s.pose)
    if (f.axis >= 0 && f.axis < kRigAxes) pose[f.axis] = f.factor;
}

host::ProfileSettings EditorModel::settings() const {
  host::ProfileSettings s;
  s.ready = ready;
  for (int p = 0; p < kProfiles; ++p)
    for (int a = 0; a < kAxes; ++a) {
      if (!filters[p][a].empty()) s.filters.push_back({p, a, filters[p][a], 0});
      if (!active[p][a]) s.active.push_back({p, a, false, 0});
    }
  // A range of 0 to 0 is the unset default and is left out; 0 to 5 is kept, as one nonzero end is
  // enough.
  for (int a = 0; a < kInputAxes; ++a)
    if (input[a].min != 0 || input[a].max != 0)
      s.input.push_back({a, input[a].min, input[a].max, 0});
  for (int a = 0; a < kRigAxes; ++a)
    if (rig[a].min != 0 || rig[a].max != 0) s.rig.push_back({a, rig[a].min, rig[a].max, 0});
  for (int a = 0; a < kRigAxes; ++a)
    if (pose[a] != 1) s.pose.push_back({a, pose[a], 0});
  for (int p = 0; p < kProfiles; ++p)
    for (int i = 0; i < kBeltWeights; ++i)
      if (belt[p][i] != 0) s.belt.push_back({p, i, belt[p][i], 0});
  return s;
}

nlohmann::json EditorModel::toJson() const {
  using nlohmann::json;
  json j;
  j["filters"] = filters;
  j["active"] = active;
  json in = json::array(), r = json::array();
  for (const Range& x : input) in.push_back({x.min, x.max});
  for (const Range& x : rig) r.push_back({x.min, x.max});
  j["input"] = in;
  j["rig"] = r;
  j["pose"] = pose;
  j["belt"] = belt;
  j["ready"] = ready;
  return j;
}

std::vector<int> errorLines(const host::ProfileErrors& errors, const std::string& fileName) {
  std::vector<int> out;
  const std::string prefix = fileName + ":";
  for (const std::string& e : errors.lines) {
    if (e.compare(0, prefix.size(), prefix) != 0) continue;
    int line = 0;
    const char* b = e.data() + prefix.size();
    // For "a.profile:3: text" this reads 3 and stops at the second colon; an error with no number
    // there is dropped.
    auto [end, ec] = std::from_chars(b, e.data() + e.size(), line);
    if (ec == std::errc() && end != b) out.push_back(line);
  }
  return out;
}

}  // namespace vr::dashboard
