#pragma once
// What each game shows the engine's detection, so gamesim can
// make any probe step succeed: the executable name it runs under, the UDP
// port it sends to, the shared-memory block it publishes, the SimConnect
// channel or the NoLimits 2 telemetry server.
#include <cstdint>
#include <string>

namespace vr::gamesim {

struct RacingEncoder;

enum class Telemetry {
  xplane,     // DATA datagrams from the flight script
  dcs,        // the DCS export's text line from the flight script
  condor,     // Condor 2 key=value lines from the flight script
  msfs,       // the SimConnect double's channel, records from the flight script
  udpBytes,   // racing games' datagrams: the lap or a recording through `racing`
  block,      // racing games' shared-memory blocks, likewise
  nolimits2,  // the telemetry server on 127.0.0.1:15151
};

struct GameEntry {
  const char* key;  // gamesim's name for it
  int gameId;       // the engine's GameId
  const char* exe;  // process name detection looks for; null: none needed
  Telemetry telemetry;
  int udpPort = 0;
  const char* blockName = nullptr;
  std::uint32_t blockSize = 0;
  std::int32_t statusOffset = -1;  // a 32-bit value to set in the block
  std::int32_t statusValue = 0;
  const char* eventName = nullptr;  // a named event to create as well
  // A racing game's telemetry (racing_encoders.h); its blocks replace
  // blockName. Null: a stream of zeros or a zeroed block, detection only.
  const RacingEncoder* racing = nullptr;
  // A console that streams only to whoever sent it a heartbeat to this
  // port on 127.0.0.1 (Gran Turismo 7): udpPort is then the port it
  // streams to, at the heartbeat's sender address.
  int consolePort = 0;
};

inline constexpr int kGameEntries = 25;
extern const GameEntry gameTable[kGameEntries];

// By key ("xplane") or by executable name ("X-Plane.exe"); null if unknown.
const GameEntry* findGame(const std::string& keyOrExe);

}  // namespace vr::gamesim
