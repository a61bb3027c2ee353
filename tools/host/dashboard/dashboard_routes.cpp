// The dashboard's endpoints. Every action runs on the sampler thread (the
// HTTP worker only waits for its reply), checks every field of its body
// before it calls the engine, and answers 400 without changing anything
// when one is missing or of the wrong kind.
#include <cmath>

#include "tools/host/dashboard/dashboard_impl.h"
#include "tools/host/library.h"
#include "tools/host/profile_file.h"

namespace vr::dashboard {
namespace {

using nlohmann::json;

// Filter texts longer than this are refused before the engine sees them.
constexpr std::size_t kMaxFilterText = 4096;
constexpr double kDeviceTestSeconds = 600;  // until stopped, at most ten minutes
// The Stop button and a closed page bring the axis to rest this fast (the
// watchdog notices a closed page within a frame or two).
constexpr double kDeviceTestStopFade = 0.5;

struct Fields {
  const json& body;
  std::string error;

  bool has(const char* key) const { return body.contains(key); }
  int integer(const char* key, int lo, int hi) {
    if (!error.empty()) return 0;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number_integer()) {
      error = std::string("\"") + key + "\" must be a whole number";
      return 0;
    }
    const auto v = it->get<long long>();
    if (v < lo || v > hi) {
      error =
          std::string("\"") + key + "\" must be " + std::to_string(lo) + "-" + std::to_string(hi);
      return 0;
    }
    return static_cast<int>(v);
  }
  double number(const char* key) {
    if (!error.empty()) return 0;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
      error = std::string("\"") + key + "\" must be a finite number";
      return 0;
    }
    return it->get<double>();
  }
  bool flag(const char* key) {
    if (!error.empty()) return false;
    const auto it = body.find(key);
    if (it == body.end() || !it->is_boolean()) {
      error = std::string("\"") + key + "\" must be true or false";
      return false;
    }
    return it->get<bool>();
  }
  std::string text(const char* key, std::size_t max) {
    if (!error.empty()) return "";
    const auto it = body.find(key);
    if (it == body.end() || !it->is_string()) {
      error = std::string("\"") + key + "\" must be a text";
      return "";
    }
    std::string s = it->get<std::string>();
    if (s.size() > max)
      error = std::string("\"") + key + "\" is too long";
    else if (s.find('\0') != std::string::npos)
      error = std::string("\"") + key + "\" holds a NUL character";
    return s;
  }
};

Reply bad(const std::string& why) { return {400, json{{"error", why}}}; }
Reply busy(const std::string& why) { return {409, json{{"error", why}}}; }
Reply ok(json body = json::object()) {
  body["ok"] = true;
  return {200, std::move(body)};
}

}  // namespace

Routes Dashboard::Impl::routes() {
  Routes r;
  r.state = [this] {
    const char* const* table = nullptr;
    int n = 0;
    lib.getGameDataNames(&table, &n);
    // names[k] is the name of value slot k (the table is offset by one).
    json names = json::array({""});
    for (int k = 1; k < n && table; ++k) names.push_back(table[k - 1] ? table[k - 1] : "");
    // units[k]: the unit of slot k as the connected game delivers it.
    const char* const* unitTable = nullptr;
    int unitCount = 0;
    lib.getGameDataUnits(&unitTable, &unitCount);
    json units = json::array({""});
    for (int k = 1; k < n; ++k)
      units.push_back(unitTable && k - 1 < unitCount && unitTable[k - 1] ? unitTable[k - 1] : "");
    return json{{"names", names},
                {"units", units},
                {"game", lib.getGameID()},
                {"profile", model.toJson()},
                {"profileFile", options.profileName},
                {"motionCancel",
                 {{"on", model.motionCancel},
                  {"gain", model.motionCancelGain},
                  {"filter", model.motionCancelFilter}}},
                {"link", options.link != nullptr}};
  };

  r.actions["filter"] = [this](const json& b) {
    Fields f{b, {}};
    const int profile = f.integer("profile", 0, kProfiles - 1);
    const int axis = f.integer("axis", 0, kAxes - 1);
    const std::string text = f.text("text", kMaxFilterText);
    if (!f.error.empty()) return bad(f.error);
    if (lib.setcheckFilterstring(profile, axis, text.c_str()) != 1) {
      // The engine's reason, asked on this (the sampler) thread right after.
      const char* why = lib.getFilterError ? lib.getFilterError() : nullptr;
      return ok({{"installed", false},
                 {"reason", "refused by the engine: " +
                                (why && *why ? std::string(why) : host::filterRefusalReason(text)) +
                                "; axis " + std::to_string(axis) +
                                " keeps its previous filter, and the rig output holds until a "
                                "filter is installed"}});
    }
    model.filters[profile][axis] = text;
    return ok({{"installed", true}});
  };

  r.actions["axis"] = [this](const json& b) {
    Fields f{b, {}};
    const int profile = f.integer("profile", 0, kProfiles - 1);
    const int axis = f.integer("axis", 0, kAxes - 1);
    const bool on = f.flag("active");
    if (!f.error.empty()) return bad(f.error);
    lib.setActiveAxis(profile, axis, on ? 1 : 0);
    model.active[profile][axis] = on;
    return ok();
  };

  auto limits = [this](bool input) {
    return [this, input](const json& b) {
      Fields f{b, {}};
      const int axis = f.integer("axis", 0, (input ? kInputAxes : kRigAxes) - 1);
      const double lo = f.number("min");
      const double hi = f.number("max");
      if (!f.error.empty()) return bad(f.error);
      if (lo > hi) return bad("\"min\" must not exceed \"max\"");
      if (!input)
        if (const std::string why = host::rigLimitProblem(lo, hi); !why.empty()) return bad(why);
      if (input) {
        lib.SetInputDofLimitValue(static_cast<unsigned>(axis), lo, hi);
        model.input[axis] = {lo, hi};
      } else {
        if (test.running()) return busy("the device test uses the rig limits: stop it first");
        lib.SetRigDofLimitValue(axis, lo, hi);
        model.rig[axis] = {lo, hi};
      }
      return ok();
    };
  };
  r.actions["input"] = limits(true);
  r.actions["rig"] = limits(false);

  r.actions["pose"] = [this](const json& b) {
    Fields f{b, {}};
    const int axis = f.integer("axis", 0, kRigAxes - 1);
    const double factor = f.number("factor");
    if (!f.error.empty()) return bad(f.error);
    if (lib.setRigPoseAxisScale(axis, factor) != 1) return bad("the engine refused the factor");
    model.pose[axis] = factor;
    return ok();
  };

  // Gran Turismo 7's console: the engine takes only a dotted IPv4 address
  // and keeps the one it had otherwise (answered as the filter's refusal
  // is: what the user typed is no fault of the request).
  r.actions["gt7"] = [this](const json& b) {
    Fields f{b, {}};
    const std::string address = f.text("address", 15);
    if (!f.error.empty()) return bad(f.error);
    if (lib.setGranTurismoAddress(address.c_str()) != 1)
      return ok({{"taken", false},
                 {"reason",
                  "not an IPv4 address such as 192.168.1.40: the console's address is unchanged"}});
    return ok({{"taken", true}});
  };

  r.actions["belt"] = [this](const json& b) {
    Fields f{b, {}};
    const int profile = f.integer("profile", 0, kProfiles - 1);
    const int index = f.integer("index", 0, kBeltWeights - 1);
    const double value = f.number("value");
    if (!f.error.empty()) return bad(f.error);
    lib.setBelt_Mix(profile, index, value);
    model.belt[profile][index] = value;
    return ok();
  };

  r.actions["ready"] = [this](const json& b) {
    Fields f{b, {}};
    const bool ready = f.flag("ready");
    if (!f.error.empty()) return bad(f.error);
    if (test.running()) return busy("the device test holds the motion system: stop it first");
    lib.setMotionsystemready(ready ? 1 : 0);
    model.ready = ready;
    return ok();
  };

  r.actions["motion-cancel"] = [this](const json& b) {
    Fields f{b, {}};
    const bool on = f.flag("on");
    const double gain = f.number("gain");
    const double filter = f.number("filter");
    if (!f.error.empty()) return bad(f.error);
    lib.activateMotionCancel(on);
    model.motionCancel = on;
    // The engine takes gain and smoothing only while the pose output is on.
    const bool gainOk = on && lib.setGainMotionCancel(gain) == 1;
    const bool filterOk = on && lib.setFilterMotionCancel(filter) == 1;
    if (gainOk) model.motionCancelGain = gain;
    if (filterOk) model.motionCancelFilter = filter;
    std::string message = on ? "on" : "off";
    if (on && !(gainOk && filterOk))
      message +=
          std::string("; the engine refused the ") + (!gainOk && !filterOk ? "gain and the filter"
                                                      : !gainOk            ? "gain"
                                                                           : "filter");
    return ok({{"gainAccepted", gainOk || !on},
               {"filterAccepted", filterOk || !on},
               {"message", message}});
  };

  r.actions["device-test/start"] = [this](const json& b) {
    Fields f{b, {}};
    host::DeviceTestPlan plan;
    plan.axis = f.integer("axis", 0, kRigAxes - 1);
    plan.amplitude = f.number("amplitude");
    plan.hz = f.number("hz");
    const std::string page = f.text("page", 64);
    if (!f.error.empty()) return bad(f.error);
    if (!options.link) return busy("the host runs no controller link: start it with --link");
    plan.seconds = kDeviceTestSeconds;
    plan.stopFadeSeconds = kDeviceTestStopFade;
    plan.limitMin = model.rig[plan.axis].min;
    plan.limitMax = model.rig[plan.axis].max;
    // A plan the rig cannot take (an amplitude past the axis's limits) is a
    // bad request; an axis without limits or a running test is a conflict.
    if (plan.limitMin < plan.limitMax)
      if (const std::string why = host::checkPlan(plan); !why.empty()) return bad(why);
    if (!sampler.pageConnected(page))
      return busy("the page's live stream is not open, so nothing could stop the test");
    // The start counts as the page's first heartbeat.
    const auto since = std::chrono::steady_clock::now();
    const std::string why =
        test.start(plan, page, [this, page, since] { return pageAlive(page, since); });
    if (why.empty()) testStarted = since;
    if (!why.empty()) return busy(why);
    model.ready = false;  // the test switched the motion system off
    return ok();
  };
  // Takes no fields and always answers: a stop must never be refused. On
  // the server's I/O thread, so no wait for the engine can hold it up.
  r.immediate["device-test/stop"] = [this](const json&) {
    test.stop();
    return ok({{"running", test.running()}});
  };
  // The page's sign of life, four a second: {"page": ID}.
  r.immediate["heartbeat"] = [this](const json& b) {
    const auto it = b.find("page");
    if (it == b.end() || !it->is_string() || it->get<std::string>().size() > 64)
      return bad("\"page\" must be the page's id");
    sampler.heartbeat(it->get<std::string>());
    return ok();
  };

  r.actions["profile/load"] = [this](const json& b) {
    Fields f{b, {}};
    const std::string name = f.text("name", 255);
    const std::string text = f.text("text", 1 << 20);
    if (!f.error.empty()) return bad(f.error);
    if (test.running()) return busy("a device test is running: stop it first");
    host::ProfileErrors errors;
    const host::ProfileSettings s = host::parseProfile(text, name, errors);
    // Strict, as the host's --profile: a file with any bad line, or with a
    // filter the engine's parser refuses, changes nothing.
    if (errors.empty()) host::checkFilters(s, name, errors);
    if (!errors.empty()) {
      std::string all;
      for (const std::string& e : errors.lines) all += (all.empty() ? "" : "; ") + e;
      return Reply{400, json{{"error", all}, {"errors", errors.lines}}};
    }
    host::applyProfile(lib, s, name, errors);
    model.take(s, errorLines(errors, name));
    json reply{{"applied", true}, {"errors", errors.lines}};
    reply["ok"] = errors.empty();
    return Reply{200, reply};
  };

  r.downloads["profile/save"] = [this] {
    return Reply{200, host::formatProfile(model.settings())};
  };
  return r;
}

}  // namespace vr::dashboard
