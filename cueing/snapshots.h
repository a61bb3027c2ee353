#pragma once
// Histories of what the engine computed, drained by the host while it tunes
// filters. The game-source thread appends one record to each history per tick
// (recordSnapshots); host threads drain them (takeSnapshots) at any rate.
// Each history has its own mutex, held only for an append or for the copy
// out, never across an allocation and never together with the other one.
#include <array>
#include <mutex>

#include "base/game_data.h"

namespace vr::cueing {

// Records cross the library boundary as packed little-endian doubles.
struct CalculationSnapshot {
  double v[base::kAxes] = {};
};
static_assert(sizeof(CalculationSnapshot) == 184);

struct AccelerationSnapshot {
  double v[base::kValueSlots] = {};
};
static_assert(sizeof(AccelerationSnapshot) == 344);

// At 2 ms a tick, the last 300 ms.
inline constexpr int kSnapshotHistoryLength = 150;

// A fixed ring of the newest records, oldest first when drained. Appending to
// a full ring drops the oldest record; nothing allocates after construction.
template <typename Record>
struct SnapshotHistory {
  std::array<Record, kSnapshotHistoryLength> ring{};
  int first = 0;  // index of the oldest record
  int count = 0;

  void push(const Record& r) {
    int slot = (first + count) % kSnapshotHistoryLength;
    ring[static_cast<unsigned>(slot)] = r;
    if (count < kSnapshotHistoryLength) {
      ++count;
    } else {
      first = (first + 1) % kSnapshotHistoryLength;
    }
  }

  // Copies every record, oldest first, to out (room for the full length) and
  // empties the ring. Returns the number copied.
  int drainInto(Record* out) {
    for (int i = 0; i < count; ++i) {
      out[i] = ring[static_cast<unsigned>((first + i) % kSnapshotHistoryLength)];
    }
    int n = count;
    first = 0;
    count = 0;
    return n;
  }
};

// The recorder's view of the engine members it fills.
struct SnapshotContext {
  const base::GameData& data;
  SnapshotHistory<CalculationSnapshot>& calculationHistory;
  CalculationSnapshot& positionSnapshot;
  std::mutex& calculationLock;
  SnapshotHistory<AccelerationSnapshot>& accelerationHistory;
  std::mutex& accelerationLock;
};

// Game-source thread, once per tick after stepOutputFade, whether or not the
// output is held. Takes the two locks one after the other; never allocates.
void recordSnapshots(SnapshotContext& ctx);

// Host threads: moves the whole history out. Writes the record count through
// count (which must not be null) and returns a block of count records that
// the caller gives back through freeSnapshots, or null when count is 0 (also
// when the block cannot be allocated; the records stay recorded then).
void* takeSnapshots(SnapshotHistory<CalculationSnapshot>& history, std::mutex& lock, int* count);
void* takeSnapshots(SnapshotHistory<AccelerationSnapshot>& history, std::mutex& lock, int* count);

// Releases a block from either takeSnapshots; null is allowed.
void freeSnapshots(void* block);

}  // namespace vr::cueing
