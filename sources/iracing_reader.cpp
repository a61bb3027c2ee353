/*
 * Holds the simulator's mapping, view and event open and decodes the view into the channels on
 * each tick. open() acquires them through startUp() and sets the markers that read() requires.
 * close() undoes all of it, and probe() calls it too once the process or the block is gone.
 */
#include "sources/iracing_reader.h"

#include "sources/gravity.h"

namespace vr::sources {

namespace {

// "Opened and closed again at once": the block exists right now.
bool present(const char* name) {
  platform::SharedMemory probe;
  return probe.openExisting(name, false);
}

}  // namespace

bool IRacingReader::probe() {
  if (anyRunning(game().executables) && present(game().blocks[0])) return true;
  close();
  return false;
}

bool IRacingReader::startUp() {
  bool ok = true;
  // Each step runs only if its part is missing and nothing before it failed, so a later call
  // resumes where this one stopped.
  if (!mapping.isOpen()) {
    ok = mapping.openExisting(game().blocks[0], false);
    lastTickCount = kIRacingNoTick;
  }
  if (ok && !mapping.view()) {
    header = static_cast<const std::uint8_t*>(mapping.mapView(0, false));
    ok = header != nullptr;
    lastTickCount = kIRacingNoTick;
    if (ok && copy.size() < mapping.viewSize()) copy.resize(mapping.viewSize());
  }
  if (ok && !event.isOpen()) {
    ok = event.openForWait(game().blocks[1]);
    lastTickCount = kIRacingNoTick;
  }
  initialised = mapping.isOpen() && mapping.view() && event.isOpen();
  return initialised;
}

void IRacingReader::close() {
  event.close();
  mapping.unmap();
  mapping.close();
  header = nullptr;
  lastTickCount = kIRacingNoTick;
  initialised = false;
  openMarker = false;
  openMarker2 = false;
}

bool IRacingReader::open() {
  // Called with the markers already set, this skips to close() and returns false.
  if (!openMarker && !openMarker2 && anyRunning(game().executables) && present(game().blocks[0])) {
    if (!startUp()) return false;
    openMarker = openMarker2 = true;
    return true;
  }
  close();
  return false;
}

bool IRacingReader::read(base::GameData& d) {
  data = &d;
  if (!openMarker) return false;
  if (!initialised) startUp();
  if (initialised) {
    const std::span<const std::uint8_t> view(header, mapping.viewSize());
    switch (decodeIRacing(view, copy, lastTickCount, d)) {
      // A malformed header ends the call before the time frame and gravity steps; an unchanged
      // buffer still goes through them and returns true.
      case IRacingRead::kMalformed: return false;
      case IRacingRead::kNewBuffer: lastBufferTime = std::time(nullptr); break;
      default: break;
    }
  }
  groundState = 0;
  updateTimeFrame(stopwatch, d);
  removeGravity(d);
  return true;
}

}  // namespace vr::sources
