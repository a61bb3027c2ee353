#include "cueing/snapshots.h"

#include <cstdlib>
#include <cstring>

namespace vr::cueing {

void recordSnapshots(SnapshotContext& ctx) {
  const base::GameData& d = ctx.data;

  // The faded outputs, except the belt components and effect layers
  // (beltSurge to pitchEffect), which have no output entry of their own and
  // appear as their AIR cues.
  constexpr int kFirstAirOnly = base::axisIndex(base::Axis::beltSurge);
  constexpr int kLastAirOnly = base::axisIndex(base::Axis::pitchEffect);
  CalculationSnapshot calc;
  for (int j = 0; j < base::kAxes; ++j) {
    calc.v[j] = (j >= kFirstAirOnly && j <= kLastAirOnly) ? d.airCues[j] : d.cueOutput[j];
  }
  ctx.positionSnapshot = calc;  // live record the host peeks at, no lock
  {
    std::lock_guard<std::mutex> lock(ctx.calculationLock);
    ctx.calculationHistory.push(calc);
  }

  AccelerationSnapshot acc;
  std::memcpy(acc.v, d.values, sizeof acc.v);
  {
    std::lock_guard<std::mutex> lock(ctx.accelerationLock);
    ctx.accelerationHistory.push(acc);
  }
}

namespace {

template <typename Record>
void* take(SnapshotHistory<Record>& history, std::mutex& lock, int* count) {
  // The block is allocated before the lock is taken, at full length, so the
  // game-source thread never waits on an allocation and a failed allocation
  // loses no record. The host cannot see the block's size; it frees it
  // through freeSnapshots.
  auto* block = static_cast<Record*>(std::malloc(sizeof(Record) * kSnapshotHistoryLength));
  if (block == nullptr) {
    *count = 0;
    return nullptr;
  }
  int n;
  {
    std::lock_guard<std::mutex> guard(lock);
    n = history.drainInto(block);
  }
  *count = n;
  if (n == 0) {
    std::free(block);
    return nullptr;
  }
  return block;
}

}  // namespace

void* takeSnapshots(SnapshotHistory<CalculationSnapshot>& history, std::mutex& lock, int* count) {
  return take(history, lock, count);
}

void* takeSnapshots(SnapshotHistory<AccelerationSnapshot>& history, std::mutex& lock, int* count) {
  return take(history, lock, count);
}

void freeSnapshots(void* block) { std::free(block); }

}  // namespace vr::cueing
