// Reference host: loads the engine library by name as a host application
// does (LoadLibrary / dlopen, then GetProcAddress / dlsym), prints the
// channel table, runs the game-source loop for a while and reports what it
// sees, then stops it and unloads.
//
//   host [--seconds N] [--profile FILE]
//
// A profile file holds one line per setting:
//   filter <profile 0|1> <axis 0-22> <filter text>
//   input  <axis> <min> <max>
//   rig    <axis> <min> <max>
//   ready  <0|1>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace {

using vr::platform::DynamicLibrary;

template <class F>
F resolve(const DynamicLibrary& lib, const char* name) {
  auto f = reinterpret_cast<F>(lib.symbol(name));
  if (!f) std::fprintf(stderr, "host: %s is not exported\n", name);
  return f;
}

bool applyProfile(const DynamicLibrary& lib, const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "host: cannot read %s\n", path.c_str());
    return false;
  }
  auto setFilter = resolve<int (*)(int, int, const char*)>(lib, "setcheckFilterstring");
  auto setInput = resolve<void (*)(unsigned, double, double)>(lib, "SetInputDofLimitValue");
  auto setRig = resolve<void (*)(int, double, double)>(lib, "SetRigDofLimitValue");
  auto ready = resolve<void (*)(int)>(lib, "setMotionsystemready");
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::istringstream s(line);
    std::string what;
    if (!(s >> what) || what[0] == '#') continue;
    if (what == "filter" && setFilter) {
      int p = 0, a = 0;
      std::string text;
      s >> p >> a >> std::ws;
      std::getline(s, text);
      std::printf("filter %d/%d %-40s -> %s\n", p, a, text.c_str(),
                  setFilter(p, a, text.c_str()) ? "installed" : "refused");
    } else if ((what == "input" && setInput) || (what == "rig" && setRig)) {
      int a = 0;
      double lo = 0, hi = 0;
      s >> a >> lo >> hi;
      if (what == "input") setInput(static_cast<unsigned>(a), lo, hi);
      else setRig(a, lo, hi);
    } else if (what == "ready" && ready) {
      int r = 0;
      s >> r;
      ready(r);
    } else {
      std::fprintf(stderr, "host: %s:%d: not understood\n", path.c_str(), n);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 1.0;
  std::string profile;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) seconds = std::atof(argv[++i]);
    else if (!std::strcmp(argv[i], "--profile") && i + 1 < argc) profile = argv[++i];
    else {
      std::fprintf(stderr, "usage: host [--seconds N] [--profile FILE]\n");
      return 2;
    }
  }

  const std::string name = vr::platform::libraryFileName("vellorapid");
  DynamicLibrary lib;
  if (!lib.open(name)) {
    std::fprintf(stderr, "host: cannot load %s (error %d)\n", name.c_str(), lib.lastError());
    return 1;
  }
  std::printf("loaded %s\n", name.c_str());

  auto count = resolve<int (*)()>(lib, "getGameDataCount");
  auto names = resolve<void (*)(const char* const**, int*)>(lib, "getGameDataNames");
  auto data = resolve<void (*)(double**, int*)>(lib, "getGameData");
  auto start = resolve<void (*)()>(lib, "startGamesource_Thread");
  auto stop = resolve<void (*)()>(lib, "stopGamesource_Thread");
  auto frameTime = resolve<double (*)()>(lib, "getMotionDataTimeFrame");
  auto gameId = resolve<int (*)()>(lib, "getGameID");
  auto gameName = resolve<void (*)(char*)>(lib, "getGameName");
  auto cueData = resolve<void (*)(int, double**, int*)>(lib, "getMotionCueData");
  auto fade = resolve<double (*)()>(lib, "getTransitionStatus");
  auto profileNow = resolve<int (*)()>(lib, "getactiveProfil");
  if (!count || !names || !data || !start || !stop || !frameTime) return 1;

  const char* const* table = nullptr;
  int n = 0;
  names(&table, &n);
  double* values = nullptr;
  int slots = 0;
  data(&values, &slots);
  std::printf("channel table: %d entries, %d value slots\n", count(), n);
  for (int k = 1; k < slots; ++k)
    std::printf("  slot %2d  %-16s %g\n", k, table[k - 1][0] ? table[k - 1] : "(belt sum)", values[k]);

  if (!profile.empty() && !applyProfile(lib, profile)) return 1;

  std::printf("starting the game-source thread for %.1f s\n", seconds);
  start();
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  double* cues = nullptr;
  int cueCount = 0;
  if (cueData) cueData(2, &cues, &cueCount);
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    char game[64] = "?";
    if (gameName) gameName(game);
    std::printf("  %-20s id %3d  tick %.3f ms  profile %d  fade %3.0f%%  pitch %7.2f  roll %7.2f  "
                "yaw %8.2f  vert_g %6.2f\n",
                game, gameId ? gameId() : -1, frameTime(), profileNow ? profileNow() : 0,
                fade ? fade() : 0.0, values[19], values[16], values[13], values[11]);
    if (cues)
      std::printf("  %20s cues sway %6.2f surge %6.2f heave %6.2f yaw %6.2f roll %6.2f pitch %6.2f\n", "",
                  cues[0], cues[1], cues[2], cues[3], cues[4], cues[5]);
  }
  stop();
  std::printf("game-source thread stopped\n");
  lib.close();
  return 0;
}
