// The game table: one row per supported game, in probe order. This is the
// one place that knows which reader serves which game id.
#include "sources/game_table.h"

#include <iterator>

#include "platform/process_list.h"
#include "sources/assetto_corsa_reader.h"
#include "sources/beamng_reader.h"
#include "sources/condor_reader.h"
#include "sources/dcs_reader.h"
#include "sources/dirt_rally2_reader.h"
#include "sources/f1_reader.h"
#include "sources/forza_reader.h"
#include "sources/gran_turismo_reader.h"
#include "sources/il2_reader.h"
#include "sources/iracing_reader.h"
#include "sources/lfs_reader.h"
#include "sources/lmu_reader.h"
#include "sources/nolimits2_reader.h"
#include "sources/pcars2_reader.h"
#include "sources/raceroom_reader.h"
#include "sources/rbr_reader.h"
#include "sources/rfactor2_reader.h"
#include "sources/simconnect_reader.h"
#include "sources/truck_sim_reader.h"
#include "sources/wrc_reader.h"
#include "sources/xplane_reader.h"

namespace vr::sources {

namespace {

// Probe and preference order: the flight simulators first, MSFS 2024 and
// Assetto Corsa EVO beside their older siblings, the truck simulator last.
// Rows for new games go at the end.
//   id, display name, executables, port, blocks, reader
constexpr GameInfo kGames[] = {
    {kXPlane, "Xplane", {"X-Plane.exe"}, kXPlanePort, {}, &makeReader<XPlaneReader>},
    {kDcs, "DCS", {"DCS.exe", "DCS64.exe"}, kDcsPort, {}, &makeReader<DcsReader>},
    {kMsfs2020, "MSFS2020", {"FlightSimulator.exe"}, 0, {}, &makeReader<SimConnectReader>},
    {kMsfs2024, "MSFS2024", {"FlightSimulator2024.exe"}, 0, {}, &makeReader<Msfs2024Reader>},
    {kAssettoCorsa,
     "AssettoCorsa/Comp.",
     {},
     0,
     {kAcPhysicsName, kAcGraphicsName},
     &makeReader<AssettoCorsaReader>},
    {kAssettoCorsaEvo,
     "AssettoCorsaEvo",
     {"AssettoCorsaEVO.exe"},
     0,
     {kAcPhysicsName},
     &makeReader<AssettoCorsaEvoReader>},
    {kRaceRoom, "RaceRoom", {"RRRE64.exe", "RRRE.exe"}, 0, {kR3eName}, &makeReader<RaceRoomReader>},
    {kDirtRally2, "DirtRally2", {}, kDirtRally2Port, {}, &makeReader<DirtRally2Reader>},
    {kCondor2, "Condor2", {}, kCondorPort, {}, &makeReader<CondorReader>},
    // F1 25 is the same reader on the same port and layout: F1's id and
    // name, so a host's F1 profile and a host knowing only the 18 ids drive
    // it unchanged. Its name is looked for last, after the older games'.
    {kF1,
     "F1-2023-24",
     {"F1_23.exe", "F1_23_64.exe", "F1_24.exe", "F1_24_64.exe", "F1_25.exe"},
     kF1Port,
     {},
     &makeReader<F1Reader>},
    {kNoLimits2, "NoLimits2", {}, kNoLimits2Port, {}, &makeReader<NoLimits2Reader>},
    {kPCars2, "PCAR2/Automobilista2", {}, 0, {kPCars2Name}, &makeReader<PCars2Reader>},
    {kIRacing,
     "iRacing",
     {"iRacingSim64DX11.exe", "Iracing.exe"},
     0,
     {kIRacingMapName, kIRacingEventName},
     &makeReader<IRacingReader>},
    {kWrc, "WRC23", {}, kWrcPort, {}, &makeReader<WrcReader>},
    {kBeamNg, "BeamNG", {}, kBeamNgPort, {}, &makeReader<BeamNgReader>},
    {kLfs, "LFS", {"LFS.exe", "LFS64.exe"}, kLfsPort, {}, &makeReader<LfsReader>},
    {kRFactor2, "rFactor2", {"rFactor2.exe"}, 0, {kRFactor2Name}, &makeReader<RFactor2Reader>},
    {kTruckSim,
     "ETSM2/AMT",
     {"eurotrucks2.exe", "amtrucks.exe"},
     0,
     {kTruckName},
     &makeReader<TruckSimReader>},
    // Games after the first 18: probed after them, so their order, pauses
    // and ids stay as hosts know them.
    {kForza, "Forza", {}, kForzaDefaultPort, {}, &makeReader<ForzaReader>},
    {kLmu, "LMU", {"Le Mans Ultimate.exe"}, 0, {kLmuName}, &makeReader<LmuReader>},
    {kIl2, "IL-2", {"Il-2.exe"}, kIl2Port, {}, &makeReader<Il2Reader>},
    {kRbr, "RBR", {"RichardBurnsRally_SSE.exe"}, kRbrPort, {}, &makeReader<RbrReader>},
    // The console has no process here: probed only while the host has set
    // its address.
    {kGt7, "GT7", {}, kGt7ReceivePort, {}, &makeReader<GranTurismoReader>},
};
static_assert(std::size(kGames) == kGameCount, "kGameCount is the number of rows");

constexpr bool everyIdOnce() {
  int seen[kGameIdSlots] = {};
  for (const GameInfo& g : kGames) {
    if (g.id < 0 || g.id >= kGameIdSlots || seen[g.id]) return false;
    seen[g.id] = 1;
  }
  return true;
}
static_assert(everyIdOnce(), "every id has exactly one row");

constexpr bool namesFit() {
  for (const GameInfo& g : kGames) {
    int n = 0;
    while (g.name[n]) ++n;
    if (n + 1 > kGameNameCapacity) return false;
  }
  return true;
}
static_assert(namesFit(), "every display name fits the host's buffer");

constexpr const char* kNoGameName = "No Game online";

}  // namespace

const GameInfo* gameTable() { return kGames; }

const GameInfo* findGame(int gameId) {
  for (const GameInfo& g : kGames)
    if (g.id == gameId) return &g;
  return nullptr;
}

const GameInfo& gameInfo(GameId id) { return *findGame(id); }

const char* displayName(int gameId) {
  const GameInfo* g = findGame(gameId);
  return g ? g->name : kNoGameName;
}

bool anyRunning(const NameList& executables) {
  for (const char* exe : executables)
    if (platform::processRunning(exe)) return true;
  return false;
}

}  // namespace vr::sources
