// Reference host: loads the engine library by name as a host application
// does, applies a profile file, runs the game-source loop and, when asked,
// the controller link, a device test, a recording; or plots a recording.
// The parts live in vr_host_core (library, profile_file, status, link_runner,
// device_test, recorder, plot); this file is the command line only.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tools/host/dashboard/dashboard.h"
#include "tools/host/device_test.h"
#include "tools/host/library.h"
#include "tools/host/link_runner.h"
#include "tools/host/plot.h"
#include "tools/host/profile_file.h"
#include "tools/host/recorder.h"
#include "tools/host/status.h"

#ifndef VR_VERSION
// Used only when the build defines no VR_VERSION; --version then prints "host (Vellorapid) 0".
#define VR_VERSION "0"
#endif

namespace {

using namespace vr::host;

// Printed to stdout by --help, here and after "plot". The option lines have to be kept in step by
// hand with optionTable and with the options main handles itself (--serve, --help, --version).
const char kUsage[] =
    "usage: host [options]            run the engine and report what it does\n"
    "       host plot FILE.csv --out FILE.svg [--channels A,B,...] [--title TEXT]\n"
    "\n"
    "options:\n"
    "  --profile FILE     apply a profile file (see the README); any error stops the host\n"
    "  --seconds S        run for S seconds (default: until Ctrl-C; device test: 10)\n"
    "  --link auto|COMn   run the controller link: scan every port, or use COMn only\n"
    "  --test-axis N      device test instead of a game: a sine on rig axis N (0-5:\n"
    "                     sway surge heave yaw roll pitch), all others 0, within the\n"
    "                     profile's rig limits, faded in and out over 1 s\n"
    "  --amplitude A      peak of the device test (default 0.1)\n"
    "  --hz F             frequency of the device test (default 0.5)\n"
    "  --record FILE.csv  write every engine tick (input channels and cues) to FILE.csv\n"
    "  --serve [ADDR:PORT] serve the live dashboard (default 127.0.0.1:8765; port 0: any\n"
    "                     free one) and print its URL with this run's access token;\n"
    "                     ADDR an address of this machine, or lan for all but loopback\n"
    "  --list-channels    print the engine's channel names with their units and exit\n"
    "  --gt7 ADDRESS      the IPv4 address of the PlayStation running Gran Turismo 7\n"
    "                     (the engine asks the console for its telemetry there)\n"
    "  --vr-pose          publish the rig pose for VR motion compensation in the block\n"
    "                     Local\\motionRigPose (the profile's pose lines set its factors)\n"
    "  --quiet            print only warnings, errors and status changes\n"
    "  --help             this text\n"
    "  --version          the host's version\n"
    "\n"
    "Status lines begin with one word: searching, connected (the game is found but\n"
    "the motion system is not ready), running, frozen (the game's values stand\n"
    "still) or dropped (the game's telemetry stopped). Exit status: 0 done,\n"
    "1 failure (library, profile, link, recording), 2 bad usage.\n";

// Set once and never cleared. The engine loop reads it about every 50 ms and the device test's
// watcher thread about every 20 ms, hence the atomic.
std::atomic<bool> interrupted{false};
// A signal handler may do very little, so it only sets the flag; fading out, stopping threads and
// printing happen later in ordinary code that polls it.
extern "C" void onSignal(int) { interrupted.store(true); }

// --quiet: the library's own progress texts (the port scan's, a mapped
// block's) are left out; what it would print on standard error still is.
// Called on the library's threads, one call at a time.
extern "C" void quietLibraryText(int level, const char* line) {
  if (level != VELLORAPID_LOG_ERROR) return;
  std::fputs(line, stderr);
  std::fflush(stderr);
}

// A bad command line: one line on stderr, status 2.
int usageError(const std::string& reason) {
  std::fprintf(stderr, "host: %s (see host --help)\n", reason.c_str());
  return 2;
}

// For a well-formed command line whose work went wrong: status 1, without the pointer to --help.
// Callers return this value straight up to main, where it becomes the exit status.
int failure(const std::string& reason) {
  std::fprintf(stderr, "host: %s\n", reason.c_str());
  return 1;
}

bool parseNumber(const std::string& s, double& v) {
  // strtod leaves `end` at the first character it could not use, so "10s" is refused because `end`
  // is not at the end of the text. An empty text would pass that test, hence the separate check.
  // `v` is written even on failure. "inf" and "nan" count as numbers here; for a device test
  // checkPlan refuses them.
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return !s.empty() && end == s.c_str() + s.size();
}

struct Options {
  std::string profile;
  // Without --seconds a device test takes 10 s and the engine runs until interrupted. An explicit
  // 0 also means no time limit for the engine, but a device test refuses it as shorter than its
  // two fades.
  double seconds = -1;  // -1: not given
  // Empty means no link when the engine runs, but a scan of all ports ("auto") for a device test,
  // which cannot do without one.
  std::string link;
  // Also selects the mode: 0 or more runs the device test, -1 the engine.
  int testAxis = -1;
  // main repeats this default and the one for hz to notice that an option was given without
  // --test-axis; change both places together.
  double amplitude = 0.1;
  double hz = 0.5;
  std::string record;
  bool listChannels = false;
  bool quiet = false;
  bool vrPose = false;
  std::string gt7;  // the console's address, "" when not given
  bool serve = false;
  vr::dashboard::ServeAddress serveAt;
};

// One entry per option: its name, whether it takes a value, and what it
// does with it (returns a reason when the value is bad, "" when fine). New
// options are one more line here.
struct OptionSpec {
  const char* name;
  bool takesValue;
  // Gets "" when takesValue is false. A returned reason ends the host with status 2.
  std::function<std::string(const std::string&)> apply;
};

std::string number(const std::string& name, const std::string& text, double& into) {
  return parseNumber(text, into) ? "" : name + " takes a number, not '" + text + "'";
}

// The entries write through references into the caller's Options, so that object must outlive the
// table. An option given twice keeps its last value.
std::vector<OptionSpec> optionTable(Options& o) {
  return {
      {"--profile", true,
       [&](const std::string& v) {
         o.profile = v;
         return std::string();
       }},
      {"--seconds", true,
       [&](const std::string& v) {
         // The range is tested only once the text has parsed, so "abc" is reported as not a number
         // and "-5" as below 0.
         std::string r = number("--seconds", v, o.seconds);
         return r.empty() && o.seconds < 0 ? "--seconds must be 0 or more" : r;
       }},
      {"--link", true,
       [&](const std::string& v) {
         std::string reason;
         o.link = v;
         return LinkRunner::validPort(v, reason) ? std::string() : reason;
       }},
      {"--test-axis", true,
       [&](const std::string& v) {
         double a = 0;
         // Read as a double so that a fraction is noticed: 2.5 becomes 2, differs and is refused,
         // while "2.0" is accepted as axis 2.
         if (!parseNumber(v, a) || a != static_cast<int>(a) || a < 0 || a > 5)
           return "--test-axis takes a rig axis 0-5, not '" + v + "'";
         o.testAxis = static_cast<int>(a);
         return std::string();
       }},
      {"--amplitude", true,
       [&](const std::string& v) { return number("--amplitude", v, o.amplitude); }},
      {"--hz", true, [&](const std::string& v) { return number("--hz", v, o.hz); }},
      {"--record", true,
       [&](const std::string& v) {
         o.record = v;
         return std::string();
       }},
      {"--list-channels", false,
       [&](const std::string&) {
         o.listChannels = true;
         return std::string();
       }},
      {"--gt7", true,
       [&](const std::string& v) {
         // Kept as typed; the library judges it in main once it is loaded.
         o.gt7 = v;
         return std::string();
       }},
      {"--vr-pose", false,
       [&](const std::string&) {
         o.vrPose = true;
         return std::string();
       }},
      {"--quiet", false,
       [&](const std::string&) {
         o.quiet = true;
         return std::string();
       }},
  };
}

// Works from the recording file alone and never opens the engine library. The arguments are read
// from index 2, after the program name and the word "plot".
int plotCommand(int argc, char** argv) {
  std::string in, out, title;
  PlotOptions po;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Advances the loop's own `i`, so the value is not read again as an argument. It takes the
    // next word even if that begins with '-', and returns false only when no word is left.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) return false;
      into = argv[++i];
      return true;
    };
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--out") {
      if (!value(out)) return usageError("--out needs a file name");
    } else if (a == "--title") {
      if (!value(title)) return usageError("--title needs a text");
    } else if (a == "--channels") {
      std::string list;
      if (!value(list)) return usageError("--channels needs a list such as cue0,cue1");
      std::size_t b = 0;
      // The "<=" catches a trailing comma: for "cue0," the second pass starts at b = 5, the list's
      // size, finds an empty name and reports it. With "<" the comma would go unnoticed. An empty
      // list is caught the same way at b = 0.
      while (b <= list.size()) {
        const std::size_t c = list.find(',', b);
        const std::string name = list.substr(b, c == std::string::npos ? std::string::npos : c - b);
        if (name.empty()) return usageError("--channels has an empty name in '" + list + "'");
        po.channels.push_back(name);
        if (c == std::string::npos) break;
        b = c + 1;
      }
    } else if (!a.empty() && a[0] == '-') {
      return usageError("plot: unknown option " + a);
    } else if (in.empty()) {
      in = a;
    } else {
      return usageError("plot takes one recording, not also '" + a + "'");
    }
  }
  if (in.empty()) return usageError("plot needs a recording: host plot FILE.csv --out FILE.svg");
  if (out.empty()) return usageError("plot needs --out FILE.svg");
  Recording rec;
  std::string error;
  if (!readRecording(in, rec, error)) return failure(error);
  po.title = title.empty() ? in : title;
  std::string svg;
  if (!plotSvg(rec, po, svg, error)) {
    // The names that --channels could have used are added to the reason. The first column is left
    // out of that list.
    std::string have;
    for (std::size_t i = 1; i < rec.columns.size(); ++i)
      have += (i > 1 ? " " : "") + rec.columns[i];
    return failure(error + " (it has: " + have + ")");
  }
  // Binary mode keeps the line ends as plotSvg made them; text mode on Windows would turn each LF
  // into CR LF.
  std::ofstream f(out, std::ios::binary | std::ios::trunc);
  f << svg;
  // Flushed before the test, because a full disk may show only when the buffer is written; left to
  // the destructor, that error would be lost. The one test below also covers a file that could not
  // be opened.
  f.flush();
  if (!f) return failure("cannot write " + out);
  std::printf("wrote %s: %zu channels, %zu ticks\n", out.c_str(),
              po.channels.empty() ? 6 : po.channels.size(), rec.rows.size());
  return 0;
}

// What the system lists for the link, before it starts: the ports a scan
// tries, or whether the named port can be the controller's at all.
void describePorts(const std::string& port) {
  // Only informs: both callers start the link whatever is printed here.
  const std::vector<LinkPort> ports = listLinkPorts();
  if (port == "auto") {
    if (ports.empty()) std::printf("link: the system lists no COM port\n");
    for (const LinkPort& p : ports)
      std::printf("link: %s: %s%s\n", p.name.c_str(),
                  p.identity.empty() ? "no USB identity" : p.identity.c_str(),
                  p.supported ? "" : " (not a supported adapter: skipped)");
    return;
  }
  for (const LinkPort& p : ports) {
    // Port names are compared exactly, letter case included.
    if (p.name != port) continue;
    if (p.supported)
      std::printf("link: %s: %s\n", p.name.c_str(), p.identity.c_str());
    else
      std::printf(
          "warning: %s has no supported USB serial adapter (%s): the link will not open it\n",
          p.name.c_str(), p.identity.empty() ? "no USB identity" : p.identity.c_str());
    return;
  }
  std::printf("warning: the system lists no %s\n", port.c_str());
}

// Device test: the link and a sine on one axis, no game-source loop.
int deviceTest(Library& lib, const Options& o, const ProfileSettings& profile) {
  // Everything that can refuse the test comes before the link starts, so a bad plan never touches
  // a port.
  DeviceTestPlan plan;
  plan.axis = o.testAxis;
  plan.amplitude = o.amplitude;
  plan.hz = o.hz;
  plan.seconds = o.seconds < 0 ? 10 : o.seconds;
  // The limits come from the profile alone and no default is made up: without a rig line for this
  // axis the test does not run.
  const auto limit = profile.rigLimit(o.testAxis);
  if (!limit)
    return usageError("--test-axis " + std::to_string(o.testAxis) +
                      " needs the rig limits of that axis: a line 'rig " +
                      std::to_string(o.testAxis) + " MIN MAX' in --profile");
  plan.limitMin = limit->min;
  plan.limitMax = limit->max;
  // With the default amplitude 0.1 and limits of -0.05 to 0.05, for example, checkPlan refuses the
  // plan instead of letting the sine be cut off at the limits.
  if (const std::string why = checkPlan(plan); !why.empty())
    return usageError("device test: " + why);

  LinkRunner link(lib);
  const std::string port = o.link.empty() ? "auto" : o.link;
  std::printf("link: starting on %s\n", port.c_str());
  describePorts(port);
  // Output to a pipe is buffered; flushed here, these lines are seen before the wait for the
  // controller and not after it.
  std::fflush(stdout);
  link.start(port);
  // A scan of every port gets the longer limit. Unlike the engine run, which carries on without a
  // controller, the test ends here when none is found.
  if (!link.waitConnected(port == "auto" ? 20 : 5)) {
    link.stop();
    return failure("no controller identified on " +
                   (port == "auto" ? std::string("any port") : port));
  }
  const LinkState st = link.poll();
  // The link's scan lists the ports it tries on standard output without a
  // line end.
  std::fflush(stdout);
  std::printf("%slink: controller identified%s%s (isConnected 1)\n", port == "auto" ? "\n" : "",
              st.identity.empty() ? "" : " on ", st.identity.c_str());
  std::printf("device test: axis %d, amplitude %g, %g Hz, %g s, limits %g..%g\n", plan.axis,
              plan.amplitude, plan.hz, plan.seconds, plan.limitMin, plan.limitMax);
  DeviceTest test(lib, plan);
  // Ctrl-C ends the test with its fade-out, from the watcher below.
  std::atomic<bool> done{false};
  // run() keeps this thread busy to the end of the test and does not look at `interrupted`, so a
  // second thread passes it on. Calling stop() again on later turns changes nothing. A Ctrl-C
  // during the wait for the link takes effect on the first turn here.
  std::thread watch([&] {
    while (!done.load()) {
      if (interrupted.load()) test.stop();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  // Starting at -1 lets the first report, near t = 0, pass the 0.5 s test. The callback runs
  // between two frames on the sending thread, so it has to stay short.
  double lastPrint = -1;
  const long frames = test.run([&](double t, double v) {
    if (o.quiet || t - lastPrint < 0.5) return;
    lastPrint = t;
    std::printf("  t %5.1f s  axis %d  %+.4f\n", t, plan.axis, v);
    std::fflush(stdout);
  });
  // Must be set before the join, or the watcher would loop forever. The join must come before any
  // return, since destroying a joinable std::thread ends the process.
  done.store(true);
  watch.join();
  // Let the link write the last (zero) frame before it stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Asked while the link still runs, so a lost controller is not confused with our own stop.
  const bool still = lib.isConnected() == 1;
  link.stop();
  // Counts the frames the link accepted, not those tried, including the glide to rest and the
  // closing zero frame.
  std::printf("device test: %ld frames sent%s\n", frames,
              test.stopping() ? " (stopped early)" : "");
  if (!still) return failure("the controller link was lost during the test");
  return 0;
}

int runEngine(Library& lib, const Options& o, const ProfileSettings& profile) {
  // The recording file first: a name that cannot be created stops the host
  // before anything runs.
  Recorder recorder(lib);
  std::string error;
  if (!o.record.empty() && !recorder.open(o.record, error)) return failure(error);
  LinkRunner link(lib);
  if (!o.link.empty()) {
    std::printf("link: starting on %s\n", o.link.c_str());
    describePorts(o.link);
    std::fflush(stdout);
    if (!link.start(o.link))
      std::printf("link: no controller answered on %s yet; the link keeps trying\n",
                  o.link.c_str());
  }
  // A profile that says nothing about ready counts as not ready.
  const bool ready = profile.ready.value_or(false);
  StatusMonitor monitor(lib);
  if (o.vrPose) {
    // main has already applied the profile, so its settings are in the library before publishing
    // begins.
    lib.activateMotionCancel(true);
    if (!o.quiet) std::printf("rig pose: publishing Local\\motionRigPose\n");
  }
  if (!o.gt7.empty() && !o.quiet)
    std::printf("gt7: asking the console at %s for its telemetry\n", o.gt7.c_str());
  lib.startGamesource_Thread();
  // Built with or without --serve, but started only with it. It is declared after `link`, whose
  // address it is given, and is therefore destroyed first.
  vr::dashboard::DashboardOptions served;
  served.address = o.serveAt;
  served.profileName = o.profile;
  served.applied = profile;
  served.ready = ready;
  served.link = o.link.empty() ? nullptr : &link;
  vr::dashboard::Dashboard dashboard(lib, served);
  if (o.serve) {
    // The game-source loop and perhaps the link already run at this point, so both are stopped
    // before the failure is returned.
    if (!dashboard.start(error)) {
      lib.stopGamesource_Thread();
      link.stop();
      return failure("--serve: " + error);
    }
    for (const std::string& url : dashboard.urls()) std::printf("dashboard: %s\n", url.c_str());
    std::fflush(stdout);
  }
  if (!o.quiet) {
    if (o.seconds > 0)
      std::printf("game-source loop started for %g s\n", o.seconds);
    else
      std::printf("game-source loop started (Ctrl-C stops it)\n");
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // Due at once, so the first status line comes on the first pass.
  auto nextStatus = start;
  bool warnedNotReady = false, linkConnected = false;
  while (!interrupted.load()) {
    const auto now = Clock::now();
    if (o.seconds > 0 && now - start >= std::chrono::duration<double>(o.seconds)) break;
    // Done on every turn and not just with the status: the snapshot history is limited, and at one
    // tick every 2 ms about 25 ticks gather in a 50 ms turn.
    recorder.drain();
    if (now >= nextStatus) {
      // Counted from now and not from the last due time, so a stall does not cause several status
      // lines in a row.
      nextStatus = now + std::chrono::milliseconds(500);
      const Status s = monitor.poll(ready, now);
      if (!o.quiet || s.changed) std::printf("%s\n", formatStatus(s).c_str());
      // Given once per run, also with --quiet, even if the game goes and comes back.
      if (s.word == StatusWord::connected && !warnedNotReady) {
        warnedNotReady = true;
        std::printf(
            "warning: %s is connected but the motion system is not ready: the engine reads nothing "
            "until the profile says 'ready 1'\n",
            s.gameName.c_str());
      }
      if (!o.link.empty()) {
        const LinkState ls = link.poll();
        // Only changes are printed. linkConnected starts false, so a controller missing from the
        // beginning is not reported as lost.
        if (ls.connected != linkConnected) {
          linkConnected = ls.connected;
          if (ls.connected)
            std::printf("%slink: controller identified%s%s (isConnected 1)\n",
                        o.link == "auto" ? "\n" : "", ls.identity.empty() ? "" : " on ",
                        ls.identity.c_str());
          else
            std::printf("link: controller lost (isConnected 0), searching again\n");
        }
      }
      std::fflush(stdout);
    }
    // Also sets how late the loop can notice Ctrl-C or the end of --seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // The dashboard goes first because a device test it runs still needs the link to send its
  // fade-out; the link goes last.
  dashboard.stop();  // a running device test first fades out
  lib.stopGamesource_Thread();
  link.stop();
  if (!o.quiet) std::printf("game-source loop stopped\n");
  if (!o.record.empty()) {
    // Closed after the loop has stopped. The tick count is printed before either failure is
    // returned, so it is known even for an incomplete recording.
    const bool written = recorder.close();
    std::printf("recorded %ld ticks to %s\n", recorder.rows(), o.record.c_str());
    if (!written) return failure("writing " + o.record + " failed");
    if (recorder.overflows() > 0)
      return failure("the recording may have lost ticks: the snapshot history was full " +
                     std::to_string(recorder.overflows()) + " times");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // "plot" counts only as the first word; after an option it is refused as an unexpected argument.
  if (argc > 1 && std::string(argv[1]) == "plot") return plotCommand(argc, argv);
  Options o;
  const auto table = optionTable(o);
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Acts as soon as it is reached, so a bad option before it is still reported with status 2.
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::printf("host (Vellorapid) %s\n", VR_VERSION);
      return 0;
    }
    if (a == "--serve") {
      // The address is optional: the next word is it unless it is an option.
      o.serve = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') {
        std::string reason;
        if (!vr::dashboard::parseServeAddress(argv[++i], o.serveAt, reason))
          return usageError("--serve: " + reason);
      }
      // --serve is handled outside the table because its value is optional, which takesValue
      // cannot express; without this `continue` it would be refused as unknown.
      continue;
    }
    const OptionSpec* spec = nullptr;
    for (const OptionSpec& s : table)
      if (a == s.name) spec = &s;
    if (!spec)
      return usageError(a[0] == '-' ? "unknown option " + a : "unexpected argument '" + a + "'");
    std::string value;
    if (spec->takesValue) {
      // The next word is taken even when it begins with '-', so "--seconds -5" gets the range
      // message and not "needs a value".
      if (i + 1 >= argc) return usageError(a + " needs a value");
      value = argv[++i];
    }
    if (const std::string reason = spec->apply(value); !reason.empty()) return usageError(reason);
  }
  // Combinations are checked after the loop because the options may come in any order.
  if (o.testAxis < 0 && (o.amplitude != 0.1 || o.hz != 0.5))
    return usageError("--amplitude and --hz belong to --test-axis");
  if (o.testAxis >= 0 && !o.record.empty())
    return usageError("--record records a game, not a device test");
  if (o.testAxis >= 0 && o.vrPose)
    return usageError("--vr-pose publishes a game's motion, not a device test");
  if (o.testAxis >= 0 && o.serve)
    return usageError("--serve has a device test of its own; leave out --test-axis");

  // Nothing starts before the whole profile is known to be good.
  ProfileErrors errors;
  ProfileSettings profile;
  if (!o.profile.empty()) {
    profile = readProfileFile(o.profile, errors);
    // The filters are checked only when the file was read without errors. Errors are collected and
    // printed together, so one run can show several.
    if (errors.empty()) checkFilters(profile, o.profile, errors);
    if (!errors.empty()) {
      for (const std::string& e : errors.lines) std::fprintf(stderr, "%s\n", e.c_str());
      return 1;
    }
  }

  Library lib;
  std::string error;
  if (!lib.open(error)) return failure(error);
  // The library's own check, so the host takes what the engine takes.
  if (!o.gt7.empty() && lib.setGranTurismoAddress(o.gt7.c_str()) != 1)
    return usageError("--gt7 takes the console's IPv4 address such as 192.168.1.40, not '" + o.gt7 +
                      "'");
  if (o.quiet)
    lib.setLogCallback(quietLibraryText);
  else
    std::printf("loaded %s %s\n", Library::defaultFileName().c_str(), lib.getVellorapidVersion());

  if (o.listChannels) {
    const char* const* names = nullptr;
    int n = 0;
    lib.getGameDataNames(&names, &n);
    // No game is connected here: the common convention's units (a game
    // that departs is listed in the README's "Channels: units and signs").
    const char* const* units = nullptr;
    int unitCount = 0;
    lib.getGameDataUnits(&units, &unitCount);
    // Slots are numbered from 1 and the arrays from 0. A slot without a name is skipped but keeps
    // its number, so the list can go from 2 to 4.
    for (int k = 1; k <= n; ++k) {
      if (!names[k - 1] || !names[k - 1][0]) continue;
      // The units may be missing altogether, be fewer than the names or have null entries; each
      // case prints "-".
      const char* unit = units && k - 1 < unitCount && units[k - 1] ? units[k - 1] : "";
      std::printf("slot %2d  %-16s %s\n", k, names[k - 1], unit[0] ? unit : "-");
    }
    for (int c = 0; c < kCueCount; ++c)
      std::printf("cue %2d   %s%s%s\n", c, cueColumn(c).c_str(), cueMeaning(c)[0] ? "  " : "",
                  cueMeaning(c));
    return 0;
  }

  if (!o.profile.empty()) {
    // `errors` is empty here, since an earlier entry would have ended the host, so whatever it
    // holds afterwards comes from applying the profile.
    applyProfile(lib, profile, o.profile, errors);
    if (!errors.empty()) {
      for (const std::string& e : errors.lines) std::fprintf(stderr, "%s\n", e.c_str());
      return 1;
    }
    if (!o.quiet) std::printf("profile %s applied\n", o.profile.c_str());
  }

  // Installed before any link or loop starts. Until here Ctrl-C ends the process at once; from
  // here on it leads to an orderly stop.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  const int status = o.testAxis >= 0 ? deviceTest(lib, o, profile) : runEngine(lib, o, profile);
  // Both functions keep their link, recorder and dashboard as locals, so these are gone before the
  // library they use is closed.
  lib.close();
  return status;
}
