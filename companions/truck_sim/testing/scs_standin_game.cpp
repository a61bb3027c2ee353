// A stand-in truck simulator for the plug-in's test: loads the plug-in DLL
// and drives it the way the game does: the API versions from the newest
// down, the init parameters with our own registration functions, the
// truck configuration, "started", frames of the scripted truck (frame
// start, every registered channel, frame end) 100 a second, "paused", the
// shutdown, and a second init/shutdown as the console's sdk reinit does.
//
//   scs_standin_game PLUGIN.dll GAME_ID DIR
//
// Files in DIR pace it: "driving" once frames flow, then it waits for
// "pause"; "paused" once paused, then it waits for "stop" (each at most
// 60 s). Exit status 0 when the plug-in negotiated and registered as it
// must, else the number of the failed check (on stderr).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "companions/truck_sim/testing/scs_script.h"
#include "platform/dynamic_library.h"

namespace {

namespace fs = std::filesystem;
using namespace vr::companions::testing;

using EventFn = void (*)(std::uint32_t, const void*, void*);
using ChannelFn = void (*)(const char*, std::uint32_t, const void*, void*);

struct Channel {
  std::string name;
  std::uint32_t index, type, flags;
  ChannelFn callback;
  void* context;
};
std::vector<Channel> channels;
EventFn events[8] = {};
void* eventContexts[8] = {};

std::int32_t registerEvent(std::uint32_t event, EventFn cb, void* context) {
  if (event >= 8 || !cb) return -2;
  if (events[event]) return -3;
  events[event] = cb;
  eventContexts[event] = context;
  return 0;
}
std::int32_t unregisterEvent(std::uint32_t event) {
  if (event >= 8 || !events[event]) return -4;
  events[event] = nullptr;
  return 0;
}
std::int32_t registerChannel(const char* name, std::uint32_t index, std::uint32_t type,
                             std::uint32_t flags, ChannelFn cb, void* context) {
  if (!name || !cb) return -2;
  for (const Channel& c : channels)
    if (c.name == name && c.index == index && c.type == type) return -3;
  channels.push_back({name, index, type, flags, cb, context});
  return 0;
}
std::int32_t unregisterChannel(const char* name, std::uint32_t index, std::uint32_t type) {
  for (auto it = channels.begin(); it != channels.end(); ++it)
    if (it->name == name && it->index == index && it->type == type) {
      channels.erase(it);
      return 0;
    }
  return -4;
}
void logLine(std::int32_t, const char* msg) { std::fprintf(stderr, "game log: %s\n", msg); }

void fire(std::uint32_t event, const void* info = nullptr) {
  if (events[event]) events[event](event, info, eventContexts[event]);
}

int fail(int check, const char* what) {
  std::fprintf(stderr, "scs_standin_game: check %d failed: %s\n", check, what);
  return check;
}

// One frame: start (with its timers), every registered channel, end.
void frame(long n) {
  const std::uint64_t start[4] = {0, static_cast<std::uint64_t>(n) * 10000,
                                  static_cast<std::uint64_t>(n) * 10000, 0};
  fire(1, start);
  for (const Channel& c : channels) {
    TruckValue v;
    if (channelValue(c.name, c.index, n, v))
      c.callback(c.name.c_str(), c.index, v.bytes, c.context);
  }
  fire(2);
}

void play(const fs::path& dir, const char* flag, const char* until, long& n) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool flagged = false;
  while (!fs::exists(dir / until) && std::chrono::steady_clock::now() < end) {
    frame(n++);
    if (!flagged) std::ofstream(dir / flag) << flag << "\n";
    flagged = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: scs_standin_game PLUGIN.dll GAME_ID DIR\n");
    return 2;
  }
  const std::string gameId = argv[2];
  const fs::path dir = argv[3];
  vr::platform::DynamicLibrary dll;
  if (!dll.open(argv[1])) return fail(10, "the plug-in does not load");
  const auto init = reinterpret_cast<std::int32_t (*)(std::uint32_t, const void*)>(
      dll.symbol("scs_telemetry_init"));
  const auto shutdown = reinterpret_cast<void (*)()>(dll.symbol("scs_telemetry_shutdown"));
  if (!init || !shutdown) return fail(11, "an export is missing");

  struct {
    const char* name;
    const char* id;
    std::uint32_t version, pad;
    void* fns[5];
  } params = {gameId == "ats" ? "American Truck Simulator" : "Euro Truck Simulator 2",
              gameId.c_str(),
              gameId == "ats" ? 0x00010005u : 0x00010012u,
              0,
              {reinterpret_cast<void*>(&logLine), reinterpret_cast<void*>(&registerEvent),
               reinterpret_cast<void*>(&unregisterEvent), reinterpret_cast<void*>(&registerChannel),
               reinterpret_cast<void*>(&unregisterChannel)}};
  static_assert(sizeof params == 64);

  // The game offers its newest API first and goes down while refused.
  if (init(0x00010002, &params) != -1) return fail(20, "API 1.02 not refused as unsupported");
  if (!channels.empty()) return fail(21, "registered while refusing");
  if (init(0x00010001, &params) != 0) return fail(22, "API 1.01 not taken");
  for (std::uint32_t e : {2u, 3u, 4u, 5u})
    if (!events[e]) return fail(23, "frame end, paused, started or configuration not registered");
  for (const char* name : {"truck.world.placement", "truck.local.velocity.linear",
                           "truck.local.velocity.angular", "truck.local.acceleration.linear",
                           "truck.local.acceleration.angular", "truck.speed", "truck.engine.rpm"}) {
    bool found = false;
    for (const Channel& c : channels) found |= c.name == name && c.index == 0xFFFFFFFF;
    if (!found) return fail(24, name);
  }

  // The truck configuration: six wheels.
  struct Attribute {
    const char* name;
    std::uint32_t index, pad;
    TruckValue value;
  };
  static_assert(sizeof(Attribute) == 64);
  Attribute attrs[2] = {{"wheels.count", 0xFFFFFFFF, 0, typed(3)}, {nullptr, 0, 0, {}}};
  std::memcpy(attrs[0].value.bytes + 8, &kWheels, 4);
  const struct {
    const char* id;
    const Attribute* attributes;
  } config = {"truck", attrs};
  fire(5, &config);

  long n = 0;
  fire(4);  // started
  play(dir, "driving", "pause", n);
  fire(3);  // paused: frames go on without channels
  fire(1);
  fire(2);
  std::ofstream(dir / "paused") << "paused\n";
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "stop") && std::chrono::steady_clock::now() < end) {
    fire(1);
    fire(2);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  shutdown();
  channels.clear();
  for (EventFn& e : events) e = nullptr;

  // sdk reinit: a second init in the same process, a few frames, shutdown.
  if (init(0x00010001, &params) != 0) return fail(30, "a second init failed");
  fire(5, &config);
  fire(4);
  for (int i = 0; i < 5; ++i) frame(n++);
  shutdown();
  dll.close();
  return 0;
}
