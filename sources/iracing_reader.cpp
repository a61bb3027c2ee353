#include "sources/iracing_reader.h"

#include "platform/process_list.h"
#include "sources/gravity.h"

namespace vr::sources {

bool IRacingReader::startUp() {
  bool ok = true;
  if (!mapping.isOpen()) {
    ok = mapping.openExisting(kIRacingMapName, false);
    lastTickCount = kIRacingNoTick;
  }
  if (ok && !mapping.view()) {
    header = static_cast<const std::uint8_t*>(mapping.mapView(0, false));
    ok = header != nullptr;
    lastTickCount = kIRacingNoTick;
    if (ok && copy.size() < mapping.viewSize()) copy.resize(mapping.viewSize());
  }
  if (ok && !event.isOpen()) {
    ok = event.openForWait(kIRacingEventName);
    lastTickCount = kIRacingNoTick;
  }
  initialised = mapping.isOpen() && mapping.view() && event.isOpen();
  return initialised;
}

void IRacingReader::shutDown() {
  event.close();
  mapping.unmap();
  mapping.close();
  header = nullptr;
  lastTickCount = kIRacingNoTick;
  initialised = false;
  openMarker = false;
  openMarker2 = false;
}

bool IRacingReader::connect() {
  if (!openMarker && !openMarker2 &&
      (platform::processRunning("iRacingSim64DX11.exe") ||
       platform::processRunning("Iracing.exe"))) {
    bool present;
    {
      platform::SharedMemory probe;
      present = probe.openExisting(kIRacingMapName, false);
    }
    if (present) {
      if (!startUp()) return false;
      openMarker = openMarker2 = true;
      return true;
    }
  }
  shutDown();
  return false;
}

bool IRacingReader::read(base::GameData& d) {
  data = &d;
  if (!openMarker) return false;
  if (!initialised) startUp();
  if (initialised) {
    const std::span<const std::uint8_t> view(header, mapping.viewSize());
    switch (decodeIRacing(view, copy, lastTickCount, d)) {
      case IRacingRead::kMalformed:
        return false;
      case IRacingRead::kNewBuffer:
        lastBufferTime = std::time(nullptr);
        break;
      default:
        break;
    }
  }
  groundState = 0;
  updateTimeFrame(stopwatch, d);
  removeGravity(d);
  return true;
}

}  // namespace vr::sources
