/*
 * Holds one row per simulated game with everything needed to look like that game to the engine's
 * detection, and finds a row by name. The telemetry kind decides which other fields of a row
 * count: datagram rows give a port, block rows a name and size, and racing rows point to the
 * encoder that fills them. Game ids and ports may repeat, as with f1 and f1_25, which share id 7
 * and port 20777, so only the key tells such rows apart. The row count is fixed in the header and
 * must change together with the rows: one too many does not compile, one too few leaves a last row
 * with a null key.
 */
#include "tools/gamesim/game_table.h"

#include "tools/gamesim/racing_encoders.h"
#include "tools/gamesim/standard_output_encoders.h"

namespace vr::gamesim {

// In the engine's probe order.
const GameEntry gameTable[kGameEntries] = {
    {"xplane", 0, "X-Plane.exe", Telemetry::xplane, 4321},
    {"dcs", 1, "DCS.exe", Telemetry::dcs, 4124},
    {"msfs2020", 2, "FlightSimulator.exe", Telemetry::msfs},
    {"msfs2024", 15, "FlightSimulator2024.exe", Telemetry::msfs},
    {.key = "assettocorsa", .gameId = 3, .exe = nullptr, .telemetry = Telemetry::block,
     .blockName = "Local\\acpmf_graphics", .blockSize = 1320, .statusOffset = 4,
     .statusValue = 2, .racing = &assettoCorsaEncoder},
    {.key = "assettocorsaevo", .gameId = 16, .exe = "AssettoCorsaEVO.exe",
     .telemetry = Telemetry::block, .blockName = "Local\\acpmf_physics", .blockSize = 712,
     .racing = &assettoCorsaEvoEncoder},
    {.key = "raceroom", .gameId = 4, .exe = "RRRE64.exe", .telemetry = Telemetry::block,
     .blockName = "$R3E", .blockSize = 39320, .racing = &raceRoomEncoder},
    {.key = "dirtrally2", .gameId = 5, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 20778, .racing = &dirtRally2Encoder},
    // The game's own standard output ("extradata 3"), same id and port.
    {.key = "dirtrally2std", .gameId = 5, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 20778, .racing = &dirtRally2StandardEncoder},
    {"condor2", 6, nullptr, Telemetry::condor, 55278},
    {.key = "f1", .gameId = 7, .exe = "F1_24.exe", .telemetry = Telemetry::udpBytes,
     .udpPort = 20777, .racing = &f1Encoder},
    {.key = "f1_25", .gameId = 7, .exe = "F1_25.exe", .telemetry = Telemetry::udpBytes,
     .udpPort = 20777, .racing = &f1_25Encoder},
    {"nolimits2", 8, nullptr, Telemetry::nolimits2},
    {.key = "pcars2", .gameId = 9, .exe = nullptr, .telemetry = Telemetry::block,
     .blockName = "$pcars2$", .blockSize = 20700, .racing = &pcars2Encoder},
    {.key = "iracing", .gameId = 10, .exe = "iRacingSim64DX11.exe", .telemetry = Telemetry::block,
     .blockName = "Local\\IRSDKMemMapFileName", .blockSize = 1 << 20,
     .eventName = "Local\\IRSDKDataValidEvent", .racing = &iracingEncoder},
    {.key = "wrc", .gameId = 11, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 20788, .racing = &wrcEncoder},
    {.key = "beamng", .gameId = 12, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 4444, .racing = &beamNgEncoder},
    {.key = "lfs", .gameId = 13, .exe = "LFS.exe", .telemetry = Telemetry::udpBytes,
     .udpPort = 4123, .racing = &lfsEncoder},
    {.key = "rfactor2", .gameId = 14, .exe = "rFactor2.exe", .telemetry = Telemetry::block,
     .blockName = "Local\\Vellorapid_rf2_data", .blockSize = 1888, .racing = &rfactor2Encoder},
    {.key = "ets2", .gameId = 17, .exe = "eurotrucks2.exe", .telemetry = Telemetry::block,
     .blockName = "SCSTelemetryExample", .blockSize = 177, .racing = &truckSimEncoder},
    // Probed after the first 18 games; Data Out to the game's default port.
    {.key = "forza", .gameId = 18, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 5300, .racing = &forzaEncoder},
    {.key = "lmu", .gameId = 20, .exe = "Le Mans Ultimate.exe", .telemetry = Telemetry::block,
     .blockName = "LMU_Data", .blockSize = 324820, .racing = &lmuEncoder},
    // IL-2 to the port we ask its users to set, playing the lap through
    // its motion-device output; then RBR.
    {.key = "il2", .gameId = 21, .exe = "Il-2.exe", .telemetry = Telemetry::udpBytes,
     .udpPort = 29350, .racing = &il2Encoder},
    {.key = "rbr", .gameId = 22, .exe = "RichardBurnsRally_SSE.exe",
     .telemetry = Telemetry::udpBytes, .udpPort = 6776, .racing = &rbrEncoder},
    // Gran Turismo 7's console: the heartbeat on 33739, its stream to the
    // heartbeat's sender on 33740, in the format the first heartbeat asked.
    {.key = "gt7", .gameId = 19, .exe = nullptr, .telemetry = Telemetry::udpBytes,
     .udpPort = 33740, .racing = &gt7Encoder, .consolePort = 33739},
};

// Returns a pointer into the constant table, so the caller owns nothing and the row stays valid
// while the program runs. The match is exact, case included: "dcs" and "DCS.exe" both reach the
// same row, "dcs.exe" reaches none.
const GameEntry* findGame(const std::string& keyOrExe) {
  // The first match in table order wins, so keys and executable names have to stay distinct. The
  // key is compared without a null check, while exe is tested first because comparing a
  // std::string with a null pointer is undefined; rows without an exe are therefore found by key
  // alone.
  for (const GameEntry& g : gameTable)
    if (keyOrExe == g.key || (g.exe && keyOrExe == g.exe)) return &g;
  // An executable name whose row has a null exe also ends here: "Condor.exe" finds nothing,
  // "condor2" does.
  return nullptr;
}

}  // namespace vr::gamesim
