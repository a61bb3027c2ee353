#pragma once
// Microsoft Flight Simulator 2020 and 2024 through SimConnect: two
// instances, one per simulator. Detection opens the connection, connectGame
// defines the 17 values we read and subscribes to the system events, and
// every tick drains the dispatch queue.
#include <cstdint>

#include "base/game_data.h"
#include "sources/reader.h"
#include "sources/simconnect_binding.h"
#include "sources/simconnect_records.h"

namespace vr::sources {

inline constexpr char kSimConnectClientName[] = "Vellorapid";

class SimConnectReader : public ReaderCommon {
 public:
  SimConnectReader() = default;
  SimConnectReader(const SimConnectReader&) = delete;
  SimConnectReader& operator=(const SimConnectReader&) = delete;
  ~SimConnectReader();

  // Detection, game-source thread: SimConnect_Open with no window, user
  // event 0, no event handle, configuration 0. True with a handle; a
  // failed open (or no library) leaves none.
  bool open(const char* clientName);
  // connectGame: the data definition, the request for every simulation
  // frame and the five event subscriptions. Succeeds when the last
  // subscription returns 0; otherwise the connection is closed.
  bool setUp();
  void close();
  bool hasConnection() const { return handle_ != nullptr; }

  // Game-source thread, once per 2 ms tick while the game is connected:
  // takes every waiting record. True on every call while connected (a
  // silent simulator still updates the time frame); false without a
  // connection and when the simulator quits, which closes the connection.
  bool read(base::GameData& data);

  // The library this reader calls; tests point it at another binding.
  SimConnectBinding* binding = &processSimConnect();
  SimResult lastResult = 0;

 private:
  void* handle_ = nullptr;
};

// A bound on records taken per call, so a library that never reports an
// empty queue cannot hold the game-source thread in one tick. A simulator
// queues about one record per frame, far below it.
inline constexpr int kSimMaxRecordsPerRead = 1024;

}  // namespace vr::sources
