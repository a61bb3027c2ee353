#include "sources/rfactor2_reader.h"

#include <cstdio>
#include <span>

#include "platform/process_list.h"

namespace vr::sources {

bool RFactor2Reader::openBlock() {
  bool present = false;
  if (!mapped && platform::processRunning("rFactor2.exe")) {
    platform::SharedMemory probe;
    present = probe.openExisting(kRFactor2Name, false);
  }
  if (!present) {
    active = mapped = 0;
    return false;
  }
  if (!block.openExisting(kRFactor2Name, false)) {
    std::printf("Failed to open mapping");
    failed = 1;
    return false;
  }
  const void* view = block.mapView(kRFactor2Size, false);
  if (!view) {
    // The handle is not kept: nothing of a failed open stays held.
    std::printf("Failed to map buffer");
    block.close();
    failed = 1;
    return false;
  }
  if (rfactor2Marker({static_cast<const std::uint8_t*>(view), block.viewSize()}) ==
      kRFactor2Invalid) {
    block.unmap();
    block.close();
    failed = 1;
    return false;
  }
  failed = 0;
  std::printf("Memory mapped successfully\n");
  active = mapped = 1;
  return true;
}

void RFactor2Reader::reset() {
  active = mapped = 0;
  block.unmap();
  block.close();
}

bool RFactor2Reader::read(base::GameData& d) {
  data = &d;
  groundState = 0;
  if (!mapped || !block.view()) return false;
  const std::span<const std::uint8_t> view(static_cast<const std::uint8_t*>(block.view()),
                                           block.viewSize());
  if (!decodeRFactor2(view, d, lastTimeStamp)) return false;
  updateTimeFrame(stopwatch, d);
  return true;
}

}  // namespace vr::sources
