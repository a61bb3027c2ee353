// The rFactor 2 plug-in DLL (Bin64\Plugins): an internals plug-in that
// copies the player vehicle's telemetry into "Local\Vellorapid_rf2_data" for
// the engine's rFactor 2 reader (the block's contents: rf2_block_writer.h).
//
// The game was built with MSVC and calls the plug-in object through an
// MSVC-layout vtable. A mingw C++ class cannot give it that: GCC puts two
// destructor slots where MSVC has one, which shifts every later method by
// one. So the object and its vtable are laid out by hand here: the vtable
// pointer at 0, the game's own pointer ("info") at 8, and a table of plain
// functions whose first argument is the object (on x64 a member function is
// called like a plain function with `this` first, and no method returns a
// structure by value). CreatePluginObject hands out the address of the
// info field, as a cast of the derived object to the game's base type
// would; the game steps back 8 bytes to the vtable.
//
// Threads: the game calls from its simulation and multimedia threads and
// does not say which calls UpdateTelemetry, so every callback that touches
// the block takes the plug-in's lock. Nothing here blocks for long or
// throws.
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <string>

#include "companions/rfactor2/rf2_block_writer.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "sources/rfactor2_reader.h"

namespace vr::companions {
namespace {

// What our object holds besides the two pointers the game knows about.
struct State {
  std::mutex lock;
  platform::SharedMemory block;
  std::span<std::uint8_t> view;
  Rf2Writer writer;
  bool dedicated = false;  // hosted by the dedicated server: do nothing
};

using Slot = void (*)();

struct Object {
  const Slot* vtable;  // what the game calls through
  void* info;          // the game's own member, set by the game
  State* state;
};
static_assert(offsetof(Object, info) == 8, "the game's view of the object starts at 8");

Object* self(void* p) { return static_cast<Object*>(p); }

// The dedicated server loads plug-ins too; a local server beside a client
// would fight it over one block name.
bool hostedByDedicatedServer() {
  std::string exe = platform::selfExecutablePath();
  for (char& c : exe) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return exe.find("dedicated.exe") != std::string::npos;
}

double clockSeconds() {
  return static_cast<double>(platform::counterNow()) /
         static_cast<double>(platform::counterFrequency());
}

// Slot 0: MSVC's scalar deleting destructor; bit 0 of the flags frees.
void* destroy(void* p, std::uint32_t flags);

// Startup: take the block (create it, or open the one the engine keeps).
void startup(void* p, std::int32_t /*version*/) {
  State& s = *self(p)->state;
  if (s.dedicated) return;
  std::lock_guard<std::mutex> g(s.lock);
  if (s.view.empty() && s.block.createOrOpen(sources::kRFactor2Name, kRf2BlockSize)) {
    if (void* v = s.block.mapView(kRf2BlockSize, true))
      s.view = {static_cast<std::uint8_t*>(v), kRf2BlockSize};
    else
      s.block.close();
  }
  rf2Begin(s.view, s.writer);
}

void invalidate(void* p) {
  State& s = *self(p)->state;
  std::lock_guard<std::mutex> g(s.lock);
  rf2Invalidate(s.view, s.writer);
}

void shutdown(void* p) {
  State& s = *self(p)->state;
  std::lock_guard<std::mutex> g(s.lock);
  rf2Invalidate(s.view, s.writer);
  s.view = {};
  s.block.close();
}

void nothing(void*) {}
void nothingWith(void*, const void*) {}
bool no(void*) { return false; }
bool noWith(void*, void*) { return false; }

// 1: the player's vehicle only.
std::int32_t wantsTelemetry(void*) { return 1; }

void updateTelemetry(void* p, const std::uint8_t* record) {
  State& s = *self(p)->state;
  if (!record || s.dedicated) return;
  std::lock_guard<std::mutex> g(s.lock);
  rf2Update(s.view, {record, kRf2BlockSize}, clockSeconds(), s.writer);
}

void updateHardware(void*, double) {}
bool checkHwControl(void*, const char*, double*) { return false; }
bool forceFeedback(void*, double*) { return false; }
std::uint8_t wantsToViewVehicle(void*, void*) { return 0; }
bool accessWeather(void*, double, void*) { return false; }
void threadEvent(void*, std::int32_t) {}

// The custom variables: only " Enabled" (the leading space is the game's),
// which the game's plug-in settings switch; on by default.
struct CustomVariable {  // the game's layout, packed by 4
  char caption[128];
  std::int32_t numSettings;
  std::int32_t currentSetting;
  std::uint8_t spare[256];
};
static_assert(sizeof(CustomVariable) == 392);

bool getCustomVariable(void*, std::int32_t i, CustomVariable* var) {
  if (i != 0 || !var) return false;
  std::memset(var->caption, 0, sizeof var->caption);
  std::strcpy(var->caption, " Enabled");
  var->numSettings = 2;
  var->currentSetting = 1;
  return true;
}
void accessCustomVariable(void*, CustomVariable*) {}
void getCustomVariableSetting(void*, CustomVariable*, std::int32_t i, char* setting) {
  if (setting) std::strcpy(setting, i == 0 ? "False" : "True");
}

template <class F>
Slot slot(F f) {
  return reinterpret_cast<Slot>(f);
}

// The internals plug-in interface, version 7: 50 slots in the game's order.
const Slot kVtable[50] = {
    slot(&destroy),                   // 0 destructor
    slot(&startup),                   // 1 Startup(version)
    slot(&shutdown),                  // 2 Shutdown
    slot(&nothing),                   // 3 Load
    slot(&nothing),                   // 4 Unload
    slot(&nothing),                   // 5 StartSession
    slot(&invalidate),                // 6 EndSession
    slot(&nothing),                   // 7 EnterRealtime
    slot(&invalidate),                // 8 ExitRealtime
    slot(&no),                        // 9 WantsScoringUpdates
    slot(&nothingWith),               // 10 UpdateScoring
    slot(&wantsTelemetry),            // 11 WantsTelemetryUpdates
    slot(&updateTelemetry),           // 12 UpdateTelemetry
    slot(&no),                        // 13 WantsGraphicsUpdates
    slot(&nothingWith),               // 14 UpdateGraphics
    slot(&noWith),                    // 15 RequestCommentary
    slot(&no),                        // 16 HasHardwareInputs
    slot(&updateHardware),            // 17 UpdateHardware(dt)
    slot(&nothing),                   // 18 EnableHardware
    slot(&nothing),                   // 19 DisableHardware
    slot(&checkHwControl),            // 20 CheckHWControl
    slot(&forceFeedback),             // 21 ForceFeedback
    slot(&nothingWith),               // 22 Error
    slot(&nothingWith),               // 23 SetPhysicsOptions
    slot(&wantsToViewVehicle),        // 24 WantsToViewVehicle
    slot(&nothingWith),               // 25 UpdateGraphics (second version)
    slot(&noWith),                    // 26 WantsToDisplayMessage
    slot(&nothingWith),               // 27 SetEnvironment
    slot(&nothingWith),               // 28 InitScreen
    slot(&nothingWith),               // 29 UninitScreen
    slot(&nothingWith),               // 30 DeactivateScreen
    slot(&nothingWith),               // 31 ReactivateScreen
    slot(&nothingWith),               // 32 RenderScreenBeforeOverlays
    slot(&nothingWith),               // 33 RenderScreenAfterOverlays
    slot(&nothingWith),               // 34 PreReset
    slot(&nothingWith),               // 35 PostReset
    slot(&noWith),                    // 36 InitCustomControl
    slot(&no),                        // 37 WantsWeatherAccess
    slot(&accessWeather),             // 38 AccessWeather
    slot(&threadEvent),               // 39 ThreadStarted
    slot(&threadEvent),               // 40 ThreadStopping
    slot(&getCustomVariable),         // 41 GetCustomVariable
    slot(&accessCustomVariable),      // 42 AccessCustomVariable
    slot(&getCustomVariableSetting),  // 43 GetCustomVariableSetting
    slot(&no),                        // 44 WantsMultiSessionRulesAccess
    slot(&noWith),                    // 45 AccessMultiSessionRules
    slot(&no),                        // 46 WantsTrackRulesAccess
    slot(&noWith),                    // 47 AccessTrackRules
    slot(&no),                        // 48 WantsPitMenuAccess
    slot(&noWith),                    // 49 AccessPitMenu
};

void* destroy(void* p, std::uint32_t flags) {
  Object* o = self(p);
  delete o->state;
  o->state = nullptr;
  if (flags & 1) {
    delete o;
    return nullptr;
  }
  return o;
}

}  // namespace
}  // namespace vr::companions

using vr::companions::Object;

extern "C" {

__declspec(dllexport) const char* GetPluginName() { return "Vellorapid motion"; }
// PO_INTERNALS
__declspec(dllexport) std::int32_t GetPluginType() { return 3; }
__declspec(dllexport) std::int32_t GetPluginVersion() { return 7; }

__declspec(dllexport) void* CreatePluginObject() {
  Object* o = new (std::nothrow) Object{vr::companions::kVtable, nullptr, nullptr};
  if (!o) return nullptr;
  o->state = new (std::nothrow) vr::companions::State;
  if (!o->state) {
    delete o;
    return nullptr;
  }
  o->state->dedicated = vr::companions::hostedByDedicatedServer();
  return &o->info;
}

__declspec(dllexport) void DestroyPluginObject(void* base) {
  if (!base) return;
  Object* o = reinterpret_cast<Object*>(static_cast<char*>(base) - offsetof(Object, info));
  if (o->state) vr::companions::shutdown(o);
  vr::companions::destroy(o, 1);
}

}  // extern "C"
