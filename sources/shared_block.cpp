/*
 * Opens named shared memory and keeps the markers that tell readers its state. MarkedBlock::open
 * looks for the name first and then hands over to map, which a reader with its own checks and a
 * validity test can call directly. release closes the block and clears active and mapped, but
 * leaves failed as it was.
 */
#include "sources/shared_block.h"

#include "base/console.h"

namespace vr::sources {

bool blockPresent(const char* name) {
  platform::SharedMemory probe;
  return probe.openExisting(name, false);
}

bool holdBlock(platform::SharedMemory& block, const char* name, std::size_t size) {
  if (block.createOrOpen(name, size) && block.mapView(size, false)) return true;
  block.close();
  return false;
}

std::span<const std::uint8_t> viewOf(const platform::SharedMemory& block) {
  if (!block.view()) return {};
  return {static_cast<const std::uint8_t*>(block.view()), block.viewSize()};
}

bool MarkedBlock::open(const char* name, std::size_t size, const char* announce) {
  if (mapped) return false;
  if (!blockPresent(name)) return false;
  if (announce) base::consoleSay(base::ConsoleLevel::Info, "%s", announce);
  return map(name, size);
}

bool MarkedBlock::map(const char* name, std::size_t size,
                      bool (*valid)(std::span<const std::uint8_t> view)) {
  // The name may have vanished since the caller looked for it, so this open can still fail.
  if (!block.openExisting(name, false)) {
    base::consoleSay(base::ConsoleLevel::Info, "Failed to open mapping");
    failed = 1;
    return false;
  }
  if (!block.mapView(size, false)) {
    base::consoleSay(base::ConsoleLevel::Info, "Failed to map buffer");
    block.close();
    failed = 1;
    return false;
  }
  // Asked before the markers are set, so a refusal doesn't mark the block as mapped.
  if (valid && !valid(viewOf(block))) {
    block.close();
    failed = 1;
    return false;
  }
  failed = 0;
  base::consoleSay(base::ConsoleLevel::Info, "Memory mapped successfully\n");
  active = 1;
  mapped = 1;
  return true;
}

void MarkedBlock::release() {
  mapped = 0;
  block.close();
  active = 0;
}

// Changes active alone; mapped and the view stay until release.
bool MarkedBlock::stillPublished(const char* name) {
  active = 1;
  if (blockPresent(name)) return true;
  active = 0;
  return false;
}

}  // namespace vr::sources
