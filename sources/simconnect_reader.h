#pragma once
// Microsoft Flight Simulator 2020 and 2024 through SimConnect: one reader
// per simulator. Detection opens the connection, connectGame (open) defines
// the 17 values we read and subscribes to the system events, and every
// tick drains the dispatch queue.
#include <cstdint>

#include "base/game_data.h"
#include "sources/game_reader.h"
#include "sources/simconnect_binding.h"
#include "sources/simconnect_records.h"

namespace vr::sources {

inline constexpr char kSimConnectClientName[] = "Vellorapid";

class SimConnectReader : public GameReader {
 public:
  explicit SimConnectReader(const GameInfo& game = gameInfo(kMsfs2020)) : GameReader(game) {}
  ~SimConnectReader() override;

  // MSFS 2020's detection step: a connection and the simulator's process;
  // a connection opened without the process is closed again.
  bool probe() override;
  // connectGame: setUp() on the connection detection opened.
  bool open() override { return setUp(); }
  // SimConnect_Close if held, forget the handle.
  void close() override;

  // SimConnect_Open with no window, user event 0, no event handle,
  // configuration 0. True with a handle; a failed open (or no library)
  // leaves none.
  bool connect(const char* clientName);
  // The data definition, the request for every simulation frame and the
  // five event subscriptions. Succeeds when the last subscription returns
  // 0; otherwise the connection is closed.
  bool setUp();
  bool hasConnection() const { return handle_ != nullptr; }

  // Game-source thread, once per 2 ms tick while the game is connected:
  // takes every waiting record. True on every call while connected (a
  // silent simulator still updates the time frame); false without a
  // connection and when the simulator quits, which closes the connection.
  bool read(base::GameData& data) override;

  // The library this reader calls; tests point it at another binding.
  SimConnectBinding* binding = &processSimConnect();
  SimResult lastResult = 0;

 private:
  void* handle_ = nullptr;
};

// MSFS 2024: a connection opened by its detection step is kept when the
// process is missing, and while it is held the step fails at once.
class Msfs2024Reader : public SimConnectReader {
 public:
  explicit Msfs2024Reader(const GameInfo& game = gameInfo(kMsfs2024)) : SimConnectReader(game) {}
  bool probe() override;
};

// A bound on records taken per call, so a library that never reports an
// empty queue cannot hold the game-source thread in one tick. A simulator
// queues about one record per frame, far below it.
inline constexpr int kSimMaxRecordsPerRead = 1024;

}  // namespace vr::sources
