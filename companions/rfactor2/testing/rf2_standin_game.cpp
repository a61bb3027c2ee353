// A stand-in rFactor 2 for the plug-in's test: loads the plug-in DLL and
// drives it the way the game does, through its five exports and the MSVC
// vtable of the object it creates: the custom variables, Startup, a track
// load, two driving sessions of the scripted vehicle (telemetry at 100
// calls a second, a new record every other call) and the shutdown.
//
//   rf2_standin_game PLUGIN.dll [--shift N] DIR
//
// --shift N calls every method N slots further on, as the game would call
// a plug-in whose vtable has N slots too many at its start (a mingw C++
// class with a virtual destructor has one): the checks must fail then.
//
// Files in DIR pace it: it writes "driving1" once the first session's
// records flow and waits for "next"; writes "driving2" and waits for
// "stop" (each at most 60 s). Exit status 0 when the plug-in answered every
// call as it must, else the number of the check that failed (on stderr).
// Run under the dedicated server's name it checks that the plug-in left
// the block alone.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "companions/rfactor2/testing/rf2_script.h"
#include "platform/dynamic_library.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "sources/rfactor2_reader.h"

namespace {

namespace fs = std::filesystem;
using namespace vr;

int fail(int check, const char* what) {
  std::fprintf(stderr, "rf2_standin_game: check %d failed: %s\n", check, what);
  return check;
}

// The plug-in object as the game sees it: the vtable at the address 8
// bytes before the pointer CreatePluginObject returned.
struct Plugin {
  void* object;
  void* const* vtable;
  int shift;
  template <class R, class... A>
  R call(int slot, A... args) const {
    return reinterpret_cast<R (*)(void*, A...)>(vtable[slot + shift])(thisPtr(), args...);
  }
  void* thisPtr() const { return static_cast<char*>(object) - 8; }
};

// One driving session: records until `until` exists, the game's rate.
void drive(const Plugin& p, int session, const fs::path& dir, const char* flag, const char* until) {
  std::uint8_t record[companions::testing::kRecordSize];
  long n = 0;
  double elapsed = 0.5;  // every session's clock starts again
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / until) && std::chrono::steady_clock::now() < end) {
    companions::testing::vehicleRecord(session, n, elapsed, record);
    // Each record twice, 10 ms apart, as the game repeats them.
    for (int twice = 0; twice < 2; ++twice) {
      p.call<void>(12, static_cast<const void*>(record));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (n == 0) std::ofstream(dir / flag) << "driving\n";
    ++n;
    elapsed += 0.02;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int shift = 0;
  if (argc == 5 && std::string(argv[2]) == "--shift") shift = std::atoi(argv[3]);
  if ((argc != 3 && argc != 5) || shift < 0 || shift > 1) {
    std::fprintf(stderr, "usage: rf2_standin_game PLUGIN.dll [--shift 0|1] DIR\n");
    return 2;
  }
  const fs::path dir = argv[argc - 1];
  const bool dedicated = platform::selfExecutablePath().find("Dedicated.exe") != std::string::npos;

  platform::DynamicLibrary dll;
  if (!dll.open(argv[1])) return fail(10, "the plug-in does not load");
  const auto name = reinterpret_cast<const char* (*)()>(dll.symbol("GetPluginName"));
  const auto type = reinterpret_cast<std::int32_t (*)()>(dll.symbol("GetPluginType"));
  const auto version = reinterpret_cast<std::int32_t (*)()>(dll.symbol("GetPluginVersion"));
  const auto create = reinterpret_cast<void* (*)()>(dll.symbol("CreatePluginObject"));
  const auto destroy = reinterpret_cast<void (*)(void*)>(dll.symbol("DestroyPluginObject"));
  if (!name || !type || !version || !create || !destroy) return fail(11, "an export is missing");
  if (!name() || !*name()) return fail(12, "no plug-in name");
  if (type() != 3) return fail(13, "not an internals plug-in");
  if (version() != 7) return fail(14, "not interface version 7");

  void* object = create();
  if (!object) return fail(15, "no object");
  const Plugin p{object, *reinterpret_cast<void* const* const*>(static_cast<char*>(object) - 8),
                 shift};

  // The custom variables come first: " Enabled", on, and nothing more.
  struct {
    char caption[128];
    std::int32_t numSettings, currentSetting;
    std::uint8_t spare[256];
  } var{};
  if (!p.call<bool>(41, 0, static_cast<void*>(&var)) || std::string(var.caption) != " Enabled" ||
      var.numSettings != 2 || var.currentSetting != 1)
    return fail(20, "custom variable 0 is not \" Enabled\"");
  if (p.call<bool>(41, 1, static_cast<void*>(&var))) return fail(21, "a second custom variable");
  p.call<void>(42, static_cast<void*>(&var));

  p.call<void>(1, 1123 * 1000);  // Startup(game version x 1000)
  p.call<void>(39, 1);           // ThreadStarted(simulation)
  p.call<void>(3);               // Load
  // What a plug-in that only reads telemetry answers.
  if (p.call<std::int32_t>(11) != 1)
    return fail(30, "WantsTelemetryUpdates is not 1 (player only)");
  if (p.call<bool>(9) || p.call<bool>(13) || p.call<bool>(16) || p.call<bool>(37))
    return fail(31, "wants scoring, graphics, hardware or weather");
  double force = 0;
  if (p.call<bool>(21, &force)) return fail(32, "force feedback");

  platform::SharedMemory probe;
  if (dedicated) {
    p.call<void>(5);
    p.call<void>(7);
    std::uint8_t record[companions::testing::kRecordSize];
    companions::testing::vehicleRecord(1, 0, 0.5, record);
    p.call<void>(12, static_cast<const void*>(record));
    if (probe.openExisting(sources::kRFactor2Name, false))
      return fail(40, "the plug-in made the block under the dedicated server");
  } else {
    for (int session = 1; session <= 2; ++session) {
      p.call<void>(5);  // StartSession
      p.call<void>(7);  // EnterRealtime
      drive(p, session, dir, session == 1 ? "driving1" : "driving2",
            session == 1 ? "next" : "stop");
      p.call<void>(8);  // ExitRealtime
      p.call<void>(6);  // EndSession
    }
  }
  p.call<void>(4);      // Unload
  p.call<void>(40, 1);  // ThreadStopping
  p.call<void>(2);      // Shutdown
  destroy(object);
  dll.close();
  return 0;
}
