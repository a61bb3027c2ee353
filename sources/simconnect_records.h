#pragma once
// SimConnect dispatch records as the reader takes them: every record starts
// with its size, a version and its kind; the rest depends on the kind.
// Pure: a record's bytes, exactly as many as the dispatch call reported.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/game_data.h"

namespace vr::sources {

inline constexpr std::size_t kSimRecKindOffset = 8;
inline constexpr std::size_t kSimRecRequestIdOffset = 12;  // object data
inline constexpr std::size_t kSimRecEventIdOffset = 16;    // events
inline constexpr std::size_t kSimRecDataOffset = 40;       // object data values
inline constexpr std::uint32_t kSimRecException = 1;
inline constexpr std::uint32_t kSimRecQuit = 3;
inline constexpr std::uint32_t kSimRecEvent = 4;
inline constexpr std::uint32_t kSimRecObjectData = 8;

// Client event ids we subscribe to system events with.
inline constexpr std::uint32_t kSimEventSim = 3;
inline constexpr std::uint32_t kSimEventSimStart = 4;
inline constexpr std::uint32_t kSimEventSimStop = 5;
inline constexpr std::uint32_t kSimEventCrashed = 6;
inline constexpr std::uint32_t kSimEventQuit = 7;

inline constexpr int kSimDataValues = 17;
// An object data record must hold every value of our definition; a shorter
// one is ignored whole rather than applied in part.
inline constexpr std::size_t kSimDataRecordSize = kSimRecDataOffset + 8 * kSimDataValues;

enum class SimRecordAction {
  ignored,    // other kinds, other requests, events 3-6, records too short to read
  exception,  // ends this call's dispatch loop
  quit,       // quit record or the "Quit" event
  data,       // object data of request 0, applied to the channels
};

// What one dispatch record means, applying an object data record of request
// 0 to `data` (and groundState from "SIM ON GROUND"). Every field is read
// only when it lies inside `record`, whose size is what the dispatch call
// reported. Pure; fuzzed on its own.
SimRecordAction decodeSimConnectRecord(std::span<const std::uint8_t> record, base::GameData& data,
                                       std::int32_t& groundState);

}  // namespace vr::sources
