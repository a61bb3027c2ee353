#pragma once
// iRacing: the SDK's mapping "Local\IRSDKMemMapFileName" (a header, a table
// of variable descriptions and rotating data buffers) and its event
// "Local\IRSDKDataValidEvent", which we open but never wait on: the first
// and second block names of the game's row. Everything
// here is called by the game-source thread only.
#include <cstdint>
#include <ctime>
#include <vector>

#include "base/game_data.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "sources/iracing_decoder.h"
#include "sources/game_reader.h"

namespace vr::sources {

inline constexpr const char* kIRacingMapName = "Local\\IRSDKMemMapFileName";
inline constexpr const char* kIRacingEventName = "Local\\IRSDKDataValidEvent";

class IRacingReader : public GameReader {
 public:
  explicit IRacingReader(const GameInfo& game = gameInfo(kIRacing)) : GameReader(game) {}

  // Detection: the process running and the mapping present; otherwise
  // everything held is closed.
  bool probe() override;
  // Opens whatever of mapping, view and event is not held yet; true when all
  // three are held. Sizes the copy buffer to the view (at least 10,000
  // bytes), so any data buffer that lies inside the view fits and the
  // per-tick read never allocates.
  bool startUp();
  // Closes the event, unmaps, closes the mapping, forgets the header, the
  // tick count back to "nothing read", markers cleared. Also resetGame.
  void close() override;
  // connectGame: only with the process running and the mapping present.
  bool open() override;
  // Once per 2 ms tick while connected. Takes the latest data buffer when it
  // is newer than the last one and reports new data on every call while the
  // open markers are set, new buffer or not (the simulator's pauses do not
  // make the loop drop it). A header that describes anything outside the
  // view is a call without new data.
  bool read(base::GameData& data) override;

  platform::NamedEvent event;
  platform::SharedMemory mapping;  // its view is the header
  const std::uint8_t* header = nullptr;
  std::int32_t lastTickCount = kIRacingNoTick;
  bool initialised = false;
  bool openMarker = false;
  bool openMarker2 = false;  // set and cleared with openMarker
  std::time_t lastBufferTime = 0;
  std::vector<std::uint8_t> copy = std::vector<std::uint8_t>(kIRacingCopySize);
};

}  // namespace vr::sources
