#pragma once
// The two motion profiles ("Profil AIR", "Profil GROUND"): per axis a filter
// chain and an on/off switch, plus the belt-mix weights.
//
// Host threads install chains, switch axes and set mix weights at any time
// while the game-source thread evaluates the chains every 2 ms. Every scalar
// is an atomic value; a chain slot hands out shared references, so the tick
// takes its own owning copy for one evaluation and a replaced chain is never
// destroyed under it.
#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "cueing/filter.h"
#include "engine/game_data.h"

namespace vr::cueing {

inline constexpr int kProfileCount = 2;
inline constexpr int kBeltMixSize = engine::kValueSlots;  // entries 0-42

using FilterHandle = std::shared_ptr<FilterSys>;

// One axis' chain. The tick copies the handle under a short lock (a
// reference-count increment, no allocation) and evaluates its own copy with
// the lock released, so a host replacing the chain never destroys it under
// the tick, and the lock is never held together with a node's lock.
// (std::atomic<std::shared_ptr> would do the same without the mutex, but
// libstdc++ 12 releases its internal lock with relaxed order after reading
// the pointer, which ThreadSanitizer rightly reports against a concurrent
// exchange.)
// `retired` keeps the chain replaced last alive until the next replacement,
// so the final release of a chain (and the freeing of its nodes) almost
// always happens on the installing host thread, not on the tick that may
// still hold a copy for a few microseconds.
class FilterSlot {
 public:
  // Game-source thread, once per evaluation: an owning copy of the chain.
  FilterHandle load() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return chain_;
  }
  // Host threads: installs a new chain; the old one is released.
  void replace(FilterHandle next);

 private:
  mutable std::mutex mutex_;
  FilterHandle chain_;
  FilterHandle retired_;
};

struct MotionProfile {
  explicit MotionProfile(const char* profileName);

  std::string name;
  std::array<std::atomic<bool>, engine::kAxes> activeAxes;  // all on at start
  std::array<std::atomic<double>, kBeltMixSize> beltMix;   // all 0 at start
  std::array<FilterSlot, engine::kAxes> filters;           // invalid "VALUE" at start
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
