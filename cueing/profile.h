#pragma once
// The two motion profiles ("Profil AIR", "Profil GROUND"): per axis a filter
// chain and an on/off switch, plus the belt-mix weights.
//
// Host threads install chains, switch axes and set mix weights at any time
// while the game-source thread evaluates the chains every 2 ms. Every scalar
// is an atomic value; the tick evaluates its own owning copy of each chain,
// so a replaced chain is never destroyed under it.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "cueing/filter.h"
#include "base/game_data.h"

namespace vr::cueing {

inline constexpr int kProfileCount = 2;
inline constexpr int kBeltMixSize = base::kValueSlots;  // entries 0-42

using FilterHandle = std::shared_ptr<FilterSys>;

// One axis' chain, installed by host threads and evaluated by the tick.
//
// The tick never waits for a host: it keeps its own owning copy of the
// chain (tickChain) and refreshes it only after an install has bumped the
// version, and only if it gets the slot lock at once; otherwise it evaluates
// its current copy once more and tries again next tick. A chain is therefore
// never destroyed while the tick evaluates it, and the real-time thread
// cannot be held up by a host thread preempted inside the lock. (A plain
// std::atomic<std::shared_ptr> would block the tick on a spin lock instead,
// and libstdc++ 12 releases that lock with relaxed order after reading the
// pointer, which ThreadSanitizer rightly reports against an exchange.)
//
// `retired_` keeps the chain replaced last alive until the next
// replacement, so the final release of a chain (and the freeing of its
// nodes) almost always happens on the installing host thread and not when
// the tick drops its old copy.
class FilterSlot {
 public:
  // Game-source thread only, once per evaluation: the chain to evaluate.
  // Takes no lock unless a new chain is waiting, never blocks, never
  // allocates.
  const FilterHandle& tickChain() const {
    if (version_.load(std::memory_order_acquire) != tickVersion_ && mutex_.try_lock()) {
      tickCopy_ = chain_;
      tickVersion_ = version_.load(std::memory_order_relaxed);
      mutex_.unlock();
    }
    return tickCopy_;
  }

  // Any thread: an owning copy of the chain installed last.
  FilterHandle load() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chain_;
  }

  // Host threads: installs a new chain; the old one is released.
  void replace(FilterHandle next);

 private:
  mutable std::mutex mutex_;
  FilterHandle chain_;                // guarded by mutex_
  FilterHandle retired_;              // guarded by mutex_
  std::atomic<unsigned> version_{0};  // bumped under mutex_ by every install
  mutable FilterHandle tickCopy_;     // game-source thread only
  mutable unsigned tickVersion_ = 0;  // game-source thread only
};

struct MotionProfile {
  explicit MotionProfile(const char* profileName);

  std::string name;
  std::array<std::atomic<bool>, base::kAxes> activeAxes;  // all on at start
  std::array<std::atomic<double>, kBeltMixSize> beltMix;  // all 0 at start
  std::array<FilterSlot, base::kAxes> filters;            // invalid "VALUE" at start
};

// The engine keeps its two profiles as separate members; the cueing code
// reaches them through this pair.
struct ProfilePair {
  MotionProfile& air;
  MotionProfile& ground;

  MotionProfile* get(int profile) const {
    if (profile == 0) return &air;
    if (profile == 1) return &ground;
    return nullptr;
  }
};

// The slot of (profile, axis), or null when profile is not 0 or 1 or axis is
// not 0-22 (compared as unsigned).
FilterSlot* filterSlot(const ProfilePair& profiles, int profile, int axis);

// Host threads. Stores the low byte of `active` as the axis switch when
// profile and axis are in range; reports whether it stored. The caller starts
// the output fade in every case.
bool storeActiveAxis(const ProfilePair& profiles, int profile, int axis, int active);

// Host threads. Stores a belt-mix weight when profile is 0 or 1 and index is
// 0-42 (unsigned); otherwise nothing.
void setBeltMix(const ProfilePair& profiles, int profile, int index, double value);

}  // namespace vr::cueing
