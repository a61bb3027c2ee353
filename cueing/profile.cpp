#include "cueing/profile.h"

namespace vr::cueing {

void FilterSlot::replace(FilterHandle next) {
  FilterHandle released;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    released = std::move(retired_);
    retired_ = std::move(chain_);
    chain_ = std::move(next);
    version_.fetch_add(1, std::memory_order_release);
  }
  // `released` (the chain retired by the previous replacement) is freed
  // here, outside the lock, on this host thread.
}

MotionProfile::MotionProfile(const char* profileName) : name(profileName) {
  for (auto& a : activeAxes) a.store(true);
  for (auto& m : beltMix) m.store(0.0);
  // Every axis starts with a real "VALUE" chain whose valid flag is cleared:
  // it evaluates to 0 until the host installs a filter.
  for (auto& slot : filters) {
    FilterHandle start = parseFilterString("VALUE");
    start->valid.store(false);
    slot.replace(std::move(start));
  }
}

FilterSlot* filterSlot(const ProfilePair& profiles, int profile, int axis) {
  MotionProfile* p = profiles.get(profile);
  if (p == nullptr || static_cast<unsigned>(axis) >= static_cast<unsigned>(base::kAxes)) {
    return nullptr;
  }
  return &p->filters[static_cast<unsigned>(axis)];
}

bool storeActiveAxis(const ProfilePair& profiles, int profile, int axis, int active) {
  MotionProfile* p = profiles.get(profile);
  if (p == nullptr || static_cast<unsigned>(axis) >= static_cast<unsigned>(base::kAxes)) {
    return false;
  }
  // Only the low byte counts: 256 switches the axis off.
  p->activeAxes[static_cast<unsigned>(axis)].store((active & 0xFF) != 0);
  return true;
}

void setBeltMix(const ProfilePair& profiles, int profile, int index, double value) {
  MotionProfile* p = profiles.get(profile);
  if (p == nullptr || static_cast<unsigned>(index) >= static_cast<unsigned>(kBeltMixSize)) return;
  p->beltMix[static_cast<unsigned>(index)].store(value);
}

}  // namespace vr::cueing
