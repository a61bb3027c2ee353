#include "tools/gamesim/game_table.h"

namespace vr::gamesim {

// In the engine's probe order.
const GameEntry gameTable[kGameEntries] = {
    {"xplane", 0, "X-Plane.exe", Telemetry::xplane, 4321},
    {"dcs", 1, "DCS.exe", Telemetry::dcs, 4124},
    {"msfs2020", 2, "FlightSimulator.exe", Telemetry::msfs},
    {"msfs2024", 15, "FlightSimulator2024.exe", Telemetry::msfs},
    {"assettocorsa", 3, nullptr, Telemetry::block, 0, "Local\\acpmf_graphics", 1320, 4, 2},
    {"assettocorsaevo", 16, "AssettoCorsaEVO.exe", Telemetry::block, 0, "Local\\acpmf_physics", 712},
    {"raceroom", 4, "RRRE64.exe", Telemetry::block, 0, "$R3E", 39320},
    {"dirtrally2", 5, nullptr, Telemetry::udpBytes, 20778},
    {"condor2", 6, nullptr, Telemetry::condor, 55278},
    {"f1", 7, "F1_24.exe", Telemetry::udpBytes, 20777},
    {"nolimits2", 8, nullptr, Telemetry::nolimits2},
    {"pcars2", 9, nullptr, Telemetry::block, 0, "$pcars2$", 20700},
    {"iracing", 10, "iRacingSim64DX11.exe", Telemetry::block, 0, "Local\\IRSDKMemMapFileName",
     1 << 20, -1, 0, "Local\\IRSDKDataValidEvent"},
    {"wrc", 11, nullptr, Telemetry::udpBytes, 20788},
    {"beamng", 12, nullptr, Telemetry::udpBytes, 4444},
    {"lfs", 13, "LFS.exe", Telemetry::udpBytes, 4123},
    {"rfactor2", 14, "rFactor2.exe", Telemetry::block, 0, "Local\\Vellorapid_rf2_data", 1888},
    {"ets2", 17, "eurotrucks2.exe", Telemetry::block, 0, "SCSTelemetryExample", 177},
};

const GameEntry* findGame(const std::string& keyOrExe) {
  for (const GameEntry& g : gameTable)
    if (keyOrExe == g.key || (g.exe && keyOrExe == g.exe)) return &g;
  return nullptr;
}

}  // namespace vr::gamesim
