// The truck simulator plug-in DLL (Euro Truck Simulator 2 and American Truck
// Simulator, bin\win_x64\plugins): the game's telemetry API in, the block
// "SCSTelemetryExample" out (its contents: scs_block_writer.h).
//
// The game calls scs_telemetry_init with the newest API version it has and
// goes down one by one while we answer "unsupported"; we take 1.00 and
// 1.01, whose init parameters are the same. Everything runs on the game's
// main thread: the events and channel callbacks inside its frame, the
// init and shutdown between frames (repeatedly, on the console's sdk
// reinit). The engine makes the block before the game starts, so an
// existing block is opened, not refused.
#include <cstdint>
#include <cstring>
#include <span>

#include "companions/truck_sim/scs_block_writer.h"
#include "platform/shared_memory.h"
#include "sources/truck_sim_reader.h"

namespace vr::companions {
namespace {

// The game's calling interface, declared from its documentation.
using LogFn = void (*)(std::int32_t type, const char* message);
using EventFn = void (*)(std::uint32_t event, const void* info, void* context);
using ChannelFn = void (*)(const char* name, std::uint32_t index, const void* value, void* context);
using RegisterEventFn = std::int32_t (*)(std::uint32_t event, EventFn callback, void* context);
using RegisterChannelFn = std::int32_t (*)(const char* name, std::uint32_t index,
                                           std::uint32_t type, std::uint32_t flags,
                                           ChannelFn callback, void* context);

struct InitParams {  // 64 bytes on x64
  const char* gameName;
  const char* gameId;
  std::uint32_t gameVersion;
  std::uint32_t padding;
  LogFn log;
  RegisterEventFn registerForEvent;
  void* unregisterFromEvent;
  RegisterChannelFn registerForChannel;
  void* unregisterFromChannel;
};
static_assert(sizeof(InitParams) == 64);

constexpr std::uint32_t kApi100 = 0x00010000;
constexpr std::uint32_t kApi101 = 0x00010001;
constexpr std::int32_t kOk = 0;
constexpr std::int32_t kUnsupported = -1;
constexpr std::int32_t kGenericError = -7;
constexpr std::uint32_t kNoIndex = 0xFFFFFFFF;
constexpr std::uint32_t kEventFrameEnd = 2, kEventPaused = 3, kEventStarted = 4,
                        kEventConfiguration = 5;
constexpr std::int32_t kLogMessage = 0, kLogWarning = 1;

struct Plugin {
  platform::SharedMemory block;
  std::span<std::uint8_t> view;
  ScsTruck truck;
  LogFn log = nullptr;
};
Plugin plugin;

// What a channel callback is registered with: which channel, which index.
struct ChannelTag {
  ScsChannel channel;
  std::uint32_t index;
};
ChannelTag tags[std::size(kScsChannels) + kScsWheels];

void onChannel(const char*, std::uint32_t index, const void* value, void* context) {
  const auto* tag = static_cast<const ChannelTag*>(context);
  scsTakeChannel(tag->channel, index, static_cast<const std::uint8_t*>(value), plugin.truck);
}

// The configuration event: {id, attributes}, attributes {name, index,
// value} of 64 bytes each until a null name.
void takeConfiguration(const void* info) {
  if (!info) return;
  const char* id;
  const std::uint8_t* attrs;
  std::memcpy(&id, info, sizeof id);
  std::memcpy(&attrs, static_cast<const std::uint8_t*>(info) + 8, sizeof attrs);
  if (!id || std::strcmp(id, "truck") != 0 || !attrs) return;
  for (int i = 0; i < 256; ++i, attrs += 64) {
    const char* name;
    std::memcpy(&name, attrs, sizeof name);
    if (!name) return;
    std::uint32_t type, count;
    std::memcpy(&type, attrs + 16, 4);
    std::memcpy(&count, attrs + 24, 4);
    if (std::strcmp(name, "wheels.count") == 0 && type == kScsU32)
      scsTakeWheelCount(count, plugin.truck);
  }
}

void onEvent(std::uint32_t event, const void* info, void*) {
  switch (event) {
    case kEventFrameEnd:
      if (plugin.truck.running) scsWrite(plugin.view, plugin.truck);
      break;
    case kEventPaused: scsStop(plugin.view, plugin.truck); break;
    case kEventStarted: plugin.truck.running = true; break;
    case kEventConfiguration: takeConfiguration(info); break;
  }
}

void say(std::int32_t type, const char* text) {
  if (plugin.log) plugin.log(type, text);
}

void release() {
  scsStop(plugin.view, plugin.truck);
  plugin.view = {};
  plugin.block.close();
}

std::int32_t init(std::uint32_t version, const InitParams* params) {
  if (version != kApi100 && version != kApi101) return kUnsupported;
  if (!params || !params->registerForEvent || !params->registerForChannel) return kGenericError;
  plugin.log = params->log;
  plugin.truck = ScsTruck{};
  if (plugin.view.empty()) {
    if (!plugin.block.createOrOpen(sources::kTruckName, kScsBlockSize)) {
      say(kLogWarning, "[vellorapid] cannot make the telemetry block");
      return kGenericError;
    }
    void* v = plugin.block.mapView(kScsBlockSize, true);
    if (!v) {
      plugin.block.close();
      say(kLogWarning, "[vellorapid] cannot map the telemetry block");
      return kGenericError;
    }
    plugin.view = {static_cast<std::uint8_t*>(v), kScsBlockSize};
  }
  // Fresh content, not running, whoever made the block.
  std::memset(plugin.view.data(), 0, kScsBlockSize);

  for (std::uint32_t e : {kEventFrameEnd, kEventPaused, kEventStarted, kEventConfiguration})
    if (params->registerForEvent(e, &onEvent, nullptr) != kOk) {
      say(kLogWarning, "[vellorapid] an event is not available");
      release();
      return kGenericError;
    }
  std::size_t next = 0;
  for (const ScsChannelInfo& c : kScsChannels) {
    const std::uint32_t count = c.indexed ? kScsWheels : 1;
    for (std::uint32_t i = 0; i < count; ++i) {
      ChannelTag& tag = tags[next++];
      tag = {c.channel, c.indexed ? i : kNoIndex};
      // A channel this game lacks leaves its value at 0.
      params->registerForChannel(c.name, tag.index, c.type, 0, &onChannel, &tag);
    }
  }
  say(kLogMessage, "[vellorapid] motion telemetry on");
  return kOk;
}

}  // namespace
}  // namespace vr::companions

extern "C" {

__declspec(dllexport) std::int32_t scs_telemetry_init(std::uint32_t version, const void* params) {
  return vr::companions::init(version, static_cast<const vr::companions::InitParams*>(params));
}

// The game drops our registrations itself.
__declspec(dllexport) void scs_telemetry_shutdown() {
  vr::companions::release();
  vr::companions::plugin.log = nullptr;
}

}  // extern "C"
