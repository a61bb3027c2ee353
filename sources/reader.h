#pragma once
// What every game reader has in common, and the contract GameSourceSet
// relies on when it dispatches to a reader. Readers are plain classes (no
// base class with virtual functions): GameSourceSet holds one object per game
// by value and calls the members below by name.
//
// Every reader:
//   - derives from ReaderCommon (the stopwatch, the GameData pointer and
//     groundState);
//   - has `bool read(base::GameData& data)`: called by the game-source
//     thread once per 2 ms tick while its game's flag is set; it sets
//     `this->data = &data`, takes at most what the tick needs, never blocks,
//     never allocates, and returns true only when it took new telemetry. It
//     never reads past the bytes it was given.
//
// UDP readers (X-Plane, DCS, DiRT Rally 2, Condor 2, F1, WRC, BeamNG, LFS)
// additionally have a public `UdpReceiver receiver;`. GameSourceSet probes,
// opens and closes it; read() takes datagrams with `receiver.receive()`
// (non-blocking, senders filtered, see udp_receiver.h) and decodes
// `receiver.buffer` up to the returned length.
//
// SimConnectReader (two instances, MSFS 2020 and 2024) additionally has:
//   bool open(const char* clientName);  // SimConnect_Open; true with a handle
//   bool setUp();                       // definitions, request, subscriptions;
//                                       // on failure closes and forgets
//   void close();                       // SimConnect_Close if held, forget
//   bool hasConnection() const;
// All called by the game-source thread only.
//
// The flight readers live in sources/xplane_reader.h (XPlaneReader),
// sources/dcs_reader.h (DcsReader), sources/condor_reader.h (CondorReader)
// and sources/simconnect_reader.h (SimConnectReader); the racing readers in
// shm_racing_readers.h, udp_racing_readers.h, nolimits2_reader.h,
// iracing_reader.h and rfactor2_reader.h. All are default-constructible.
#include <cstdint>

#include "base/game_data.h"
#include "base/stopwatch.h"

namespace vr::sources {

struct ReaderCommon {
  explicit ReaderCommon(const base::Clock& clock = base::systemClock()) : stopwatch(clock) {}

  base::Stopwatch stopwatch;         // interval between two accepted updates
  base::GameData* data = nullptr;    // set on every read call
  std::int32_t groundState = 0;        // 1 on the ground; selects the profile
};

// The time-frame update every reader runs when it accepts new data:
// lap, restart, and the interval in milliseconds into timeFrame.
inline void updateTimeFrame(base::Stopwatch& sw, base::GameData& data) {
  sw.lap();
  sw.restart();
  data.timeFrame = sw.intervalMs();
}

}  // namespace vr::sources
