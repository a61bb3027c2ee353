// Our stand-in for the simulator's SimConnect client library. It exports
// the six calls the engine makes, under their usual names, and serves the
// dispatch records a test or gamesim publishes through the shared-memory
// channel of sim_channel.h. Every call except GetNextDispatch is written to
// the channel's call log. Calls come from one thread at a time (the
// engine's game-source thread, or a test's thread).
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "tests/simconnect_double/sim_channel.h"

namespace {

using vr::simdouble::Block;
using vr::simdouble::kBlockName;
using vr::simdouble::kMagic;
using vr::simdouble::kSlotBytes;
using vr::simdouble::kSlots;

constexpr std::int32_t kOk = 0;
constexpr std::int32_t kFail = static_cast<std::int32_t>(0x80004005u);  // E_FAIL
constexpr int kMaxConnections = 8;

struct Connection {
  // At process exit this library's statics may go before the engine's, and
  // the engine then closes its connection: a destroyed connection must read
  // as closed, not as a dangling view.
  ~Connection() {
    used = false;
    block = nullptr;
  }

  bool used = false;
  vr::platform::SharedMemory memory;
  Block* block = nullptr;
  std::uint32_t next = 0;
  alignas(8) std::uint8_t record[kSlotBytes] = {};
};

Connection connections[kMaxConnections];

template <typename T>
std::atomic_ref<T> at(T& field) {
  return std::atomic_ref<T>(field);
}

Connection* find(void* handle) {
  for (Connection& c : connections)
    if (c.used && &c == handle) return &c;
  return nullptr;
}

void logLine(Block* block, const char* text) {
  const std::uint32_t len = at(block->logLength).load(std::memory_order_relaxed);
  const std::size_t n = std::strlen(text);
  if (len + n + 1 > vr::simdouble::kLogBytes) return;  // full: later calls go unrecorded
  std::memcpy(block->log + len, text, n);
  block->log[len + n] = '\n';
  at(block->logLength).store(static_cast<std::uint32_t>(len + n + 1), std::memory_order_release);
}

}  // namespace

extern "C" {

std::int32_t SimConnect_Open(void** handle, const char* name, void* window,
                             std::uint32_t userEventWin32, void* eventHandle,
                             std::uint32_t configIndex) {
  if (handle) *handle = nullptr;
  Connection* c = nullptr;
  for (Connection& candidate : connections)
    if (!candidate.used) {
      c = &candidate;
      break;
    }
  if (!c || !handle) return kFail;
  // The simulator runs while its block exists.
  if (!c->memory.openExisting(kBlockName, true)) return kFail;
  auto* block = static_cast<Block*>(c->memory.mapView(sizeof(Block), true));
  if (!block || at(block->magic).load() != kMagic) {
    c->memory.close();
    return kFail;
  }
  char line[256];
  std::snprintf(line, sizeof line, "Open %s %d %u %d %u", name ? name : "(null)", window ? 1 : 0,
                userEventWin32, eventHandle ? 1 : 0, configIndex);
  logLine(block, line);
  if (at(block->refuseOpen).load() != 0) {
    c->memory.close();
    return kFail;
  }
  c->block = block;
  c->next = at(block->published).load(std::memory_order_acquire);
  c->used = true;
  *handle = c;
  return kOk;
}

std::int32_t SimConnect_Close(void* handle) {
  Connection* c = find(handle);
  if (!c) return kFail;
  logLine(c->block, "Close");
  c->block = nullptr;
  c->memory.close();
  c->used = false;
  return kOk;
}

std::int32_t SimConnect_AddToDataDefinition(void* handle, std::uint32_t defineId,
                                            const char* datumName, const char* unitsName,
                                            std::int32_t datumType, float epsilon,
                                            std::uint32_t datumId) {
  Connection* c = find(handle);
  if (!c) return kFail;
  char line[256];
  std::snprintf(line, sizeof line, "AddToDataDefinition %u %s|%s|%d|%g|%u", defineId,
                datumName ? datumName : "(null)", unitsName ? unitsName : "(null)", datumType,
                static_cast<double>(epsilon), datumId);
  logLine(c->block, line);
  return kOk;
}

std::int32_t SimConnect_RequestDataOnSimObject(void* handle, std::uint32_t requestId,
                                               std::uint32_t defineId, std::uint32_t objectId,
                                               std::int32_t period, std::uint32_t flags,
                                               std::uint32_t origin, std::uint32_t interval,
                                               std::uint32_t limit) {
  Connection* c = find(handle);
  if (!c) return kFail;
  char line[256];
  std::snprintf(line, sizeof line, "RequestDataOnSimObject %u %u %u %d %u %u %u %u", requestId,
                defineId, objectId, period, flags, origin, interval, limit);
  logLine(c->block, line);
  return kOk;
}

std::int32_t SimConnect_SubscribeToSystemEvent(void* handle, std::uint32_t eventId,
                                               const char* eventName) {
  Connection* c = find(handle);
  if (!c) return kFail;
  char line[256];
  std::snprintf(line, sizeof line, "SubscribeToSystemEvent %u %s", eventId,
                eventName ? eventName : "(null)");
  logLine(c->block, line);
  const std::int32_t failing = at(c->block->failSubscribeEvent).load();
  return failing >= 0 && static_cast<std::uint32_t>(failing) == eventId ? kFail : kOk;
}

std::int32_t SimConnect_GetNextDispatch(void* handle, void** record, std::uint32_t* size) {
  Connection* c = find(handle);
  if (!c || !record || !size) return kFail;
  Block* b = c->block;
  const std::uint32_t published = at(b->published).load(std::memory_order_acquire);
  if (published == c->next) return kFail;                          // nothing waiting
  if (published - c->next > kSlots) c->next = published - kSlots;  // overrun: oldest lost
  const auto& slot = b->ring[c->next % kSlots];
  const std::uint32_t n = slot.size <= kSlotBytes ? slot.size : kSlotBytes;
  std::memcpy(c->record, slot.bytes, n);
  ++c->next;
  *record = c->record;
  *size = n;
  return kOk;
}

}  // extern "C"
