// Detection, connection, read dispatch and reset against real stand-ins:
// processes of the games' executable names, UDP senders on loopback, named
// blocks the test creates, a NoLimits 2 server and our SimConnect double.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "platform/dynamic_library.h"
#include "platform/named_event.h"
#include "sources/assetto_corsa_reader.h"
#include "sources/forza_reader.h"
#include "sources/il2_reader.h"
#include "sources/rbr_reader.h"
#include "sources/game_source_set.h"
#include "sources/iracing_reader.h"
#include "sources/lmu_reader.h"
#include "sources/nolimits2_reader.h"
#include "sources/pcars2_reader.h"
#include "sources/raceroom_reader.h"
#include "sources/rfactor2_reader.h"
#include "sources/simconnect_reader.h"
#include "sources/truck_sim_reader.h"
#include "sources/testing/game_fixtures.h"
#include "tests/simconnect_double/sim_channel.h"

namespace vr::sources {
namespace {

using namespace testing;

// Everything a test makes "run"; stopped (by pid, by join) when it goes.
struct World {
  // Members not cleared by the destructor body go in reverse order of declaration after it: event,
  // sim, nl2, then blocks. The named blocks therefore outlive the processes and senders of the
  // same World.
  std::vector<std::unique_ptr<GameProcess>> processes;
  std::vector<std::unique_ptr<UdpSender>> senders;
  std::vector<std::unique_ptr<GameBlock>> blocks;
  std::unique_ptr<Nl2Server> nl2;
  std::unique_ptr<simdouble::SimHost> sim;
  std::unique_ptr<platform::NamedEvent> event;

  // Returns the World so that calls chain. The listed() check makes a process that failed to start
  // show up here, and not later as a puzzling detection failure.
  World& process(const std::string& exe) {
    processes.push_back(std::make_unique<GameProcess>(exe, VR_IDLE_EXE));
    EXPECT_TRUE(processes.back()->listed()) << exe << " did not start";
    return *this;
  }
  World& udp(std::uint16_t port) {
    senders.push_back(std::make_unique<UdpSender>(port));
    return *this;
  }
  // Returns the block and not the World, so a caller can put values into it or change them later.
  // In a chain it therefore has to come last.
  GameBlock& block(const std::string& name, std::size_t size) {
    blocks.push_back(std::make_unique<GameBlock>(name, size));
    EXPECT_TRUE(blocks.back()->ok()) << name;
    return *blocks.back();
  }
  World& simulator() {
    sim = std::make_unique<simdouble::SimHost>();
    EXPECT_TRUE(sim->create());
    return *this;
  }
  // The reply is fixed when the server is built. The listening() check comes before detection,
  // because a server that is not up yet would look the same as a refused handshake.
  World& nl2Server() {
    nl2 =
        std::make_unique<Nl2Server>(std::vector<std::uint8_t>{'N', 0, 1, 0, 0, 4, 0xD2, 0, 0, 'L'});
    EXPECT_TRUE(nl2->listening());
    return *this;
  }
  World& namedEvent(const std::string& name) {
    event = std::make_unique<platform::NamedEvent>();
    EXPECT_TRUE(event->create(name));
    return *this;
  }
  ~World() {
    senders.clear();  // stop sending before the processes go
    processes.clear();
  }
};

// The library is looked up beside the test executable, independent of the working directory. The
// function-local static is built on the first call and shared by both SimConnect readers in each
// test that uses the fixture.
SimConnectBinding& doubleBinding() {
  static SimConnectBinding b((std::filesystem::path(platform::selfExecutablePath()).parent_path() /
                              platform::libraryFileName("SimConnect"))
                                 .string());
  return b;
}

class Detection : public ::testing::Test {
 protected:
  // The set and its readers already exist when this body runs, since members are built first. The
  // bindings must be replaced before the first detectGame, because the probes of both simulators
  // open a connection.
  Detection() {
    CountingClock::reset();
    set.readerAs<SimConnectReader>(kMsfs2020).binding = &doubleBinding();
    set.readerAs<Msfs2024Reader>(kMsfs2024).binding = &doubleBinding();
  }
  // resetGame releases one game per call and returns false once no flag is set, so the loop also
  // empties a set with several flags. The extra close is for a connection that the MSFS 2024 probe
  // kept without setting a flag, which resetGame cannot reach.
  ~Detection() override {
    while (set.resetGame()) {
    }
    set.readerAs<Msfs2024Reader>(kMsfs2024).close();
  }

  // Counts over the whole flag array, id slots without a table row included, so a flag stored
  // under a wrong id is counted too.
  int flagsSet() const {
    int n = 0;
    for (const auto& f : set.connected) n += f.load() != 0;
    return n;
  }
  // gameName writes without knowing the buffer's size. The longest name expected in these tests,
  // "PCAR2/Automobilista2", takes 21 bytes with its terminator, well within 64.
  std::string name() const {
    char buf[64];
    set.gameName(buf);
    return buf;
  }

  // The set takes its pauses from this clock, which is how the tests can count detectGame's pauses
  // and add up their length.
  GameSourceSet set{CountingClock::clock()};
};

// 17 pauses among the first 18 steps, and one more before each game
// appended after them.
TEST_F(Detection, NothingRunningRunsAllStepsWithAPauseBetweenEachTwo) {
  // Every step clears its own flag.
  for (int i = 0; i < kGameCount; ++i) set.connected[gameTable()[i].id] = 1;
  EXPECT_FALSE(set.detectGame());
  EXPECT_EQ(flagsSet(), 0);
  EXPECT_EQ(set.getGameID(), -1);
  EXPECT_EQ(name(), "No Game online");
  EXPECT_EQ(set.requestedProfile(), -1);
  // There is no pause after the last step. With 23 rows that makes 22 pauses of 10 ms, or
  // 220,000,000 ns.
  EXPECT_EQ(CountingClock::sleeps, kGameCount - 1);
  EXPECT_EQ(CountingClock::sleptNs, (kGameCount - 1) * 10'000'000LL);
  // With no flag set, connectGame and resetGame stop at kNoGame and readGameData finds no reader
  // to ask, so the three calls return false without touching a reader.
  EXPECT_FALSE(set.connectGame());
  EXPECT_FALSE(set.readGameData());
  EXPECT_FALSE(set.resetGame());
}

// An idle engine probes NoLimits 2's server on every pass and is refused
// every time: the refusal is said once per detection episode, and again
// after the loop starts over (clearAllFlags) or a game was connected.
std::vector<std::string> consoleTexts;
// The sink is a plain function that cannot capture, so the texts go into a variable at namespace
// scope, which the test empties before it starts.
void keepConsoleText(int, const char* text) { consoleTexts.emplace_back(text); }

TEST_F(Detection, AProbesRepeatedFailureIsSaidOncePerEpisode) {
  consoleTexts.clear();
  base::setConsoleSink(keepConsoleText);
  // rfind with position 0 matches at the start of the text alone, so a message that merely
  // contains the phrase further on is not counted.
  const auto refusals = [] {
    int n = 0;
    for (const std::string& t : consoleTexts) n += t.rfind("Error connecting to server: ", 0) == 0;
    return n;
  };
  for (int pass = 0; pass < 4; ++pass) EXPECT_FALSE(set.detectGame());
  EXPECT_EQ(refusals(), 1);
  // Besides the flags this ends the episode, so the next detectGame calls newDetectionEpisode on
  // the readers before its first step. The three passes after it then add one refusal, not three.
  set.clearAllFlags();  // the loop starting again
  for (int pass = 0; pass < 3; ++pass) EXPECT_FALSE(set.detectGame());
  EXPECT_EQ(refusals(), 2);
  {
    World w;
    // X-Plane is the first row, so this detection stops at step 1 and the NoLimits 2 probe does
    // not run. The count stays at 2 until the World is gone.
    w.process("X-Plane.exe").udp(4321);
    ASSERT_TRUE(set.detectGame());
    ASSERT_TRUE(set.connectGame());
    ASSERT_TRUE(set.resetGame());
  }
  EXPECT_FALSE(set.detectGame());  // a new episode after the connection
  // Put back before the last check, so the sink no longer collects text once the test is over.
  base::setConsoleSink(nullptr);
  EXPECT_EQ(refusals(), 3);
}

// The probe and preference order hosts rely on: the flight simulators,
// MSFS 2024 and Assetto Corsa EVO beside their older siblings, the truck
// simulator last.
constexpr int kProbeOrder[] = {
    kXPlane,   kDcs,        kMsfs2020, kMsfs2024, kAssettoCorsa, kAssettoCorsaEvo,
    kRaceRoom, kDirtRally2, kCondor2,  kF1,       kNoLimits2,    kPCars2,
    kIRacing,  kWrc,        kBeamNg,   kLfs,      kRFactor2,     kTruckSim};

// The 1-based probe step of each game.
int probeStep(int id) {
  // Searches the real table and not kProbeOrder, so games appended after the first 18 get their
  // step too: the row at index 18 gives 19. An id without a row gives 0.
  for (int i = 0; i < kGameCount; ++i)
    if (gameTable()[i].id == id) return i + 1;
  return 0;
}

TEST(GameTable, TheEighteenGamesKeepTheirProbeOrderAtTheTop) {
  // ASSERT and not EXPECT: with a shorter table the loop below would read past its end.
  ASSERT_GE(kGameCount, static_cast<int>(std::size(kProbeOrder)));
  for (int i = 0; i < static_cast<int>(std::size(kProbeOrder)); ++i)
    EXPECT_EQ(gameTable()[i].id, kProbeOrder[i]) << "row " << i;
}

// One row of the table-driven test. The same id may appear in several rows when a game can be
// recognised by different process names, so a row stands for a way to start a game and not for an
// id.
struct GameCase {
  // The id that getGameID must report. It also gives the expected number of pauses through
  // probeStep.
  int id;
  const char* name;
  // Builds the game's signs in a fresh World, which owns them and outlives the checks on the
  // connection and its release.
  std::function<void(World&)> start;
  // Whether the game's source is held after connectGame.
  std::function<bool(GameSourceSet&)> held;
  // What connectGame prints to standard output.
  std::string connectOutput = "";
};

// Finds out by trying to bind the port itself: a failed bind counts as held. Its own socket is
// closed again before the return, so asking does not keep the port from the reader, and the
// library start is matched by a release.
bool portHeld(std::uint16_t port) {
  platform::socketLibraryStart();
  auto s = platform::udpSocket();
  const bool free = platform::bindAnyInterface(s, port);
  platform::closeSocket(s);
  platform::socketLibraryRelease();
  return !free;
}

// Each row gives the smallest set of signs with which its game is found. The cases that leave one
// of these signs out are in AGameIsNotFoundWithoutAllOfItsSigns.
std::vector<GameCase> gameCases() {
  return {
      {kXPlane, "Xplane", [](World& w) { w.process("X-Plane.exe").udp(4321); },
       [](GameSourceSet&) { return portHeld(4321); }},
      {kDcs, "DCS", [](World& w) { w.process("DCS64.exe").udp(4124); },
       [](GameSourceSet&) { return portHeld(4124); }},
      {kMsfs2020, "MSFS2020", [](World& w) { w.simulator().process("FlightSimulator.exe"); },
       [](GameSourceSet& s) { return s.readerAs<SimConnectReader>(kMsfs2020).hasConnection(); }},
      {kMsfs2024, "MSFS2024", [](World& w) { w.simulator().process("FlightSimulator2024.exe"); },
       [](GameSourceSet& s) {
         // The MSFS 2020 step runs first and connects to the same simulator. It must have let go
         // when its process is missing, so that MSFS 2024 alone holds a connection.
         return s.readerAs<Msfs2024Reader>(kMsfs2024).hasConnection() &&
                !s.readerAs<SimConnectReader>(kMsfs2020).hasConnection();
       }},
      {kAssettoCorsa, "AssettoCorsa/Comp.",
       [](World& w) { w.block("Local\\acpmf_graphics", 1320).put<std::int32_t>(4, 2); },
       [](GameSourceSet& s) {
         // The case creates the graphics block and no physics block, yet both views must be there
         // after the connection.
         return s.readerAs<AssettoCorsaReader>(kAssettoCorsa).physics.view() &&
                s.readerAs<AssettoCorsaReader>(kAssettoCorsa).graphics.view();
       }},
      {kAssettoCorsaEvo, "AssettoCorsaEvo", [](World& w) { w.process("AssettoCorsaEVO.exe"); },
       [](GameSourceSet& s) {
         // The case starts a process and creates no block, so a view here means that the reader
         // can map the block without the game having made it first.
         return s.readerAs<AssettoCorsaEvoReader>(kAssettoCorsaEvo).physics.view() != nullptr;
       }},
      {kRaceRoom, "RaceRoom",
       [](World& w) {
         // Process and block are both needed; either one alone is among the cases that must not be
         // found.
         w.process("RRRE.exe");
         w.block("$R3E", 39320);
       },
       [](GameSourceSet& s) {
         return s.readerAs<RaceRoomReader>(kRaceRoom).shm.mapped == 1 &&
                s.readerAs<RaceRoomReader>(kRaceRoom).shm.active == 1;
       },
       "Found RRRE.exe, mapping shared memory...\nMemory mapped successfully\n"},
      {kDirtRally2, "DirtRally2", [](World& w) { w.udp(20778); },
       [](GameSourceSet&) { return portHeld(20778); }},
      {kCondor2, "Condor2", [](World& w) { w.udp(55278); },
       [](GameSourceSet&) { return portHeld(55278); }},
      {kF1, "F1-2023-24", [](World& w) { w.process("F1_24_64.exe").udp(20777); },
       [](GameSourceSet&) { return portHeld(20777); }},
      // F1 25: F1's id and name, its own process name.
      {kF1, "F1-2023-24", [](World& w) { w.process("F1_25.exe").udp(20777); },
       [](GameSourceSet&) { return portHeld(20777); }},
      {kNoLimits2, "NoLimits2", [](World& w) { w.nl2Server(); },
       [](GameSourceSet& s) {
         // Both are checked because the marker is a plain number: the socket shows that a
         // connection is really open, and after the reset the pair must no longer hold.
         return s.readerAs<NoLimits2Reader>(kNoLimits2).connectedMarker == 1 &&
                s.readerAs<NoLimits2Reader>(kNoLimits2).socket != platform::kInvalidSocket;
       }},
      {kPCars2, "PCAR2/Automobilista2", [](World& w) { w.block("$pcars2$", 20700); },
       [](GameSourceSet& s) { return s.readerAs<PCars2Reader>(kPCars2).shm.mapped == 1; },
       "Memory mapped successfully\n"},
      {kIRacing, "iRacing",
       [](World& w) {
         // This game needs three signs: its process, the data-valid event and the memory map. The
         // event and the map are separate named objects, so the World has to create both.
         w.process("Iracing.exe").namedEvent("Local\\IRSDKDataValidEvent");
         w.block("Local\\IRSDKMemMapFileName", 4096);
       },
       [](GameSourceSet& s) {
         return s.readerAs<IRacingReader>(kIRacing).initialised &&
                s.readerAs<IRacingReader>(kIRacing).openMarker;
       }},
      {kWrc, "WRC23", [](World& w) { w.udp(20788); },
       [](GameSourceSet&) { return portHeld(20788); }},
      {kBeamNg, "BeamNG", [](World& w) { w.udp(4444); },
       [](GameSourceSet&) { return portHeld(4444); }},
      {kLfs, "LFS", [](World& w) { w.process("LFS.exe").udp(4123); },
       [](GameSourceSet&) { return portHeld(4123); }},
      {kRFactor2, "rFactor2",
       [](World& w) {
         w.process("rFactor2.exe");
         // The first four bytes are set to 0 on purpose. With 1234567890 there the block is still
         // detected but the connection is refused, as AFailedConnectionHoldsNothing shows.
         w.block("Local\\Vellorapid_rf2_data", 1888).put<std::int32_t>(0, 0);
       },
       [](GameSourceSet& s) {
         return s.readerAs<RFactor2Reader>(kRFactor2).shm.mapped == 1 &&
                s.readerAs<RFactor2Reader>(kRFactor2).shm.block.view();
       },
       "Memory mapped successfully\n"},
      {kTruckSim, "ETSM2/AMT", [](World& w) { w.process("eurotrucks2.exe"); },
       [](GameSourceSet& s) {
         return s.readerAs<TruckSimReader>(kTruckSim).block.view() != nullptr;
       }},
      // American Truck Simulator: the same plug-in, block and id.
      {kTruckSim, "ETSM2/AMT", [](World& w) { w.process("amtrucks.exe"); },
       [](GameSourceSet& s) {
         return s.readerAs<TruckSimReader>(kTruckSim).block.view() != nullptr;
       }},
      // Forza: its port alone, after all of the first 18 steps.
      {kForza, "Forza", [](World& w) { w.udp(5300); },
       [](GameSourceSet&) { return portHeld(5300); }},
      {kLmu, "LMU",
       [](World& w) {
         w.process("Le Mans Ultimate.exe");
         w.block("LMU_Data", 324820);
       },
       [](GameSourceSet& s) { return s.readerAs<LmuReader>(kLmu).shm.mapped == 1; },
       "Memory mapped successfully\n"},
      {kIl2, "IL-2", [](World& w) { w.process("Il-2.exe").udp(kIl2Port); },
       [](GameSourceSet&) { return portHeld(kIl2Port); }},
      {kRbr, "RBR", [](World& w) { w.process("RichardBurnsRally_SSE.exe").udp(kRbrPort); },
       [](GameSourceSet&) { return portHeld(kRbrPort); }},
  };
}

TEST_F(Detection, EachGameIsFoundAtItsStepThenConnectedAndReleased) {
  for (const auto& c : gameCases()) {
    SCOPED_TRACE(c.name);
    // Built anew for each case and destroyed at the end of the iteration, so signs of one game
    // cannot make an earlier step succeed in the next case.
    World world;
    c.start(world);
    // A game on a UDP port is seen when its sender's datagram lands in the
    // probe's 20 ms window; on a loaded machine the sender's thread can miss
    // a window, and detection's next pass (here the next call) sees it.
    bool found = false;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         !found && std::chrono::steady_clock::now() < end;) {
      // Reset inside the loop, so the pauses counted below belong to the pass that found the game
      // and not to passes that missed a datagram.
      CountingClock::reset();
      found = set.detectGame();
    }
    // The remaining checks make sense only with a game found, so the test stops here instead of
    // reporting a string of follow-up failures.
    ASSERT_TRUE(found);
    EXPECT_EQ(set.getGameID(), c.id);
    EXPECT_EQ(flagsSet(), 1);
    EXPECT_EQ(name(), c.name);
    // DCS is at step 2, so one failed step and one pause come before it. The truck simulator at
    // step 18 has 17 pauses before it, and X-Plane has none.
    EXPECT_EQ(CountingClock::sleeps, probeStep(c.id) - 1) << "one pause per failed step";

    ::testing::internal::CaptureStdout();
    // The result is kept in a variable so that the captured output can be fetched right after the
    // call, before another check could print into it.
    const bool connected = set.connectGame();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.connectOutput);
    EXPECT_TRUE(connected);
    EXPECT_TRUE(c.held(set));
    EXPECT_TRUE(set.resetGame());
    EXPECT_EQ(set.getGameID(), -1);
    // The World is still running here, so the game's own signs have not gone: what disappeared was
    // released by the reader's close().
    EXPECT_FALSE(c.held(set)) << "released by the reset";
  }
}

// Like GameCase, but start sets up an incomplete or slightly wrong set of signs, and the expected
// result is the same for the whole list: nothing found.
struct Absent {
  const char* what;
  std::function<void(World&)> start;
};

// The host moved Forza's port (as the user did in the game): detection
// listens there, and datagrams to the default port find nothing.
TEST_F(Detection, ForzaIsFoundOnThePortTheHostChose) {
  auto& forza = set.readerAs<ForzaReader>(kForza);
  // Must come before detectGame, since the probe listens on the port that is set at that moment.
  ASSERT_TRUE(forza.setPort(5301));
  // The two values just outside the range 1 to 65535. Both must be refused and leave the port at
  // 5301, which the next check confirms.
  EXPECT_FALSE(forza.setPort(0));
  EXPECT_FALSE(forza.setPort(65536));
  EXPECT_EQ(forza.port(), 5301);
  {
    World world;
    // This sender stops with its scope, so the detection in the next scope can only come from
    // datagrams to 5301.
    world.udp(5300);
    EXPECT_FALSE(set.detectGame());
  }
  {
    World world;
    world.udp(5301);
    ASSERT_TRUE(set.detectGame());
    EXPECT_EQ(set.getGameID(), kForza);
    ASSERT_TRUE(set.connectGame());
    EXPECT_TRUE(portHeld(5301));
    EXPECT_TRUE(set.resetGame());
  }
}

TEST_F(Detection, AGameIsNotFoundWithoutAllOfItsSigns) {
  const Absent cases[] = {
      {"X-Plane in other letter case", [](World& w) { w.process("x-plane.exe").udp(4321); }},
      {"X-Plane not sending", [](World& w) { w.process("X-Plane.exe"); }},
      {"datagrams on 4321 without X-Plane", [](World& w) { w.udp(4321); }},
      {"DCS not sending", [](World& w) { w.process("DCS.exe"); }},
      {"datagrams on 4124 without DCS", [](World& w) { w.udp(4124); }},
      {"Assetto Corsa in its menus",
       [](World& w) { w.block("Local\\acpmf_graphics", 1320).put<std::int32_t>(4, 1); }},
      {"RaceRoom block without the game", [](World& w) { w.block("$R3E", 39320); }},
      {"RaceRoom without its block", [](World& w) { w.process("RRRE64.exe"); }},
      {"F1 datagrams without the game", [](World& w) { w.udp(20777); }},
      {"F1 25 not sending", [](World& w) { w.process("F1_25.exe"); }},
      {"F1 25 in other letter case", [](World& w) { w.process("f1_25.exe").udp(20777); }},
      {"LFS datagrams without the game", [](World& w) { w.udp(4123); }},
      {"iRacing without its block", [](World& w) { w.process("iRacingSim64DX11.exe"); }},
      {"rFactor 2 without the plug-in's block", [](World& w) { w.process("rFactor2.exe"); }},
      {"rFactor 2 block without the game",
       [](World& w) { w.block("Local\\Vellorapid_rf2_data", 1888); }},
      {"MSFS 2020 simulator without its process", [](World& w) { w.simulator(); }},
      {"IL-2 datagrams without the game", [](World& w) { w.udp(kIl2Port); }},
      {"IL-2 not sending", [](World& w) { w.process("Il-2.exe"); }},
      {"IL-2 sending to X-Plane's port", [](World& w) { w.process("Il-2.exe").udp(4321); }},
      {"RBR datagrams without the game", [](World& w) { w.udp(kRbrPort); }},
      {"RBR not sending", [](World& w) { w.process("RichardBurnsRally_SSE.exe"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World world;
    c.start(world);
    EXPECT_FALSE(set.detectGame());
    EXPECT_EQ(flagsSet(), 0);
    // Matters for the case with a simulator but no process: the MSFS 2020 step connects, finds its
    // process missing and has to close again within the same pass.
    EXPECT_FALSE(set.readerAs<SimConnectReader>(kMsfs2020).hasConnection());
    // In that case the MSFS 2024 step keeps its connection without setting a flag. Closed here, it
    // does not carry over into the next case, whose World has no such simulator.
    set.readerAs<Msfs2024Reader>(kMsfs2024).close();
  }
}

TEST_F(Detection, AFailedConnectionHoldsNothing) {
  {
    SCOPED_TRACE("Assetto Corsa back in its menus before the connection");
    World world;
    // Kept as a reference because the value at offset 4 changes during the test: 2 lets the game
    // be detected, 1 makes it count as being in its menus.
    GameBlock& graphics = world.block("Local\\acpmf_graphics", 1320);
    graphics.put<std::int32_t>(4, 2);
    ASSERT_TRUE(set.detectGame());
    graphics.put<std::int32_t>(4, 1);
    EXPECT_FALSE(set.connectGame());
    // View and handle are checked apart for both blocks: a mapping can be gone while the block
    // itself is still open.
    EXPECT_EQ(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).physics.view(), nullptr);
    EXPECT_FALSE(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).physics.isOpen());
    EXPECT_EQ(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).graphics.view(), nullptr);
    EXPECT_FALSE(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).graphics.isOpen());
    // Returns true although nothing was held: a failed connection leaves the flag set, and
    // resetGame goes by the flag. It also shows that close() copes with a reader that holds
    // nothing.
    EXPECT_TRUE(set.resetGame());
  }
  {
    SCOPED_TRACE("rFactor 2 block marked invalid by the plug-in");
    World world;
    world.process("rFactor2.exe");
    world.block("Local\\Vellorapid_rf2_data", 1888).put<std::int32_t>(0, 1234567890);
    // Detection succeeds in spite of the mark. The value at offset 0 has its effect at the
    // connection, which then fails without printing the success line.
    ASSERT_TRUE(set.detectGame());
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(set.connectGame());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(set.readerAs<RFactor2Reader>(kRFactor2).shm.failed, 1);
    EXPECT_EQ(set.readerAs<RFactor2Reader>(kRFactor2).shm.mapped, 0);
    EXPECT_FALSE(set.readerAs<RFactor2Reader>(kRFactor2).shm.block.isOpen());
    EXPECT_TRUE(set.resetGame());
  }
  {
    SCOPED_TRACE("RaceRoom gone between detection and connection");
    World world;
    world.process("RRRE64.exe");
    // Owned by the test and not by the World, so it can be taken away while the process keeps
    // running.
    auto block = std::make_unique<GameBlock>("$R3E", 39320);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(set.detectGame());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "Found RRRE.exe, mapping shared memory...\n");
    // The flag is already set, so connectGame still goes to RaceRoom and has to find out for
    // itself that the block is gone.
    block.reset();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(set.connectGame());
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "") << "a missing block opens silently";
    EXPECT_EQ(set.readerAs<RaceRoomReader>(kRaceRoom).shm.mapped, 0);
    EXPECT_FALSE(set.readerAs<RaceRoomReader>(kRaceRoom).shm.block.isOpen());
    EXPECT_TRUE(set.resetGame());
  }
}

TEST_F(Detection, Msfs2024KeepsItsConnectionAndIsSkippedWhileHeld) {
  World world;
  world.simulator();
  // No simulator process is running, so both SimConnect steps connect and then fail. They differ
  // in what they leave behind, which the next two checks tell apart.
  EXPECT_FALSE(set.detectGame());
  EXPECT_FALSE(set.readerAs<SimConnectReader>(kMsfs2020).hasConnection())
      << "step 3 closes what it opened";
  EXPECT_TRUE(set.readerAs<Msfs2024Reader>(kMsfs2024).hasConnection()) << "step 4 keeps it";
  // Drops the calls of the first pass, so the count below covers the second pass alone.
  world.sim->clearLog();
  world.process("FlightSimulator2024.exe");
  EXPECT_FALSE(set.detectGame()) << "while held the step fails at once";
  // Has one line per call, so counting line ends counts calls: one open and one close from step 3
  // make 2. A third line would mean that step 4 had connected again.
  const std::string log = world.sim->callLog();
  // Only step 3 opened (and closed) a connection in this pass.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
  // With the held connection gone, step 4 runs in full again: it connects, finds the process
  // started above and succeeds.
  set.readerAs<Msfs2024Reader>(kMsfs2024).close();
  EXPECT_TRUE(set.detectGame());
  EXPECT_EQ(set.getGameID(), kMsfs2024);
}

TEST_F(Detection, ASurvivingFlagIsActedOnAfterTheEarlierGame) {
  World world;
  world.udp(20778);
  ASSERT_TRUE(set.detectGame());
  ASSERT_EQ(set.getGameID(), kDirtRally2);
  {
    // Another program takes the port between detection and connection.
    platform::socketLibraryStart();
    // Bound before connectGame, so the reader's own bind to 20778 fails. The inner scope closes
    // the socket again, so that the later portHeld(20778) check tells about the reader and not
    // about this socket.
    auto blocker = platform::udpSocket();
    ASSERT_TRUE(platform::bindAnyInterface(blocker, 20778));
    EXPECT_FALSE(set.connectGame());
    platform::closeSocket(blocker);
    platform::socketLibraryRelease();
  }
  EXPECT_TRUE(set.connected[kDirtRally2]) << "a failed connection leaves the flag";

  world.process("X-Plane.exe").udp(4321);
  // Detection stops at step 1, so the step that would have cleared the older DirtRally2 flag is
  // not reached and two flags are set at once.
  ASSERT_TRUE(set.detectGame());
  EXPECT_TRUE(set.connected[kXPlane]);
  EXPECT_TRUE(set.connected[kDirtRally2]) << "step 8 did not run this pass";
  EXPECT_EQ(set.getGameID(), kXPlane);
  EXPECT_EQ(name(), "Xplane");
  ASSERT_TRUE(set.connectGame());
  EXPECT_TRUE(portHeld(4321));
  // connectGame opens the first set game and no other, so the second flag does not bring its port
  // along.
  EXPECT_FALSE(portHeld(20778));

  // A 42-byte X-Plane datagram with set 17: the dispatch reaches X-Plane.
  std::uint8_t dgram[42] = {'D', 'A', 'T', 'A', '*', 17};
  const float pitch = 1.111f;
  // Copied as bytes because offset 9 is not aligned for a float. The rest of the 42 bytes stays
  // zero from the initialiser.
  std::memcpy(dgram + 9, &pitch, 4);
  sendDatagramTo(4321, dgram, sizeof dgram);
  bool got = false;
  // Waits at most about a second, 200 times 5 ms, for the datagram to arrive. While X-Plane has
  // nothing new, readGameData goes on to DirtRally2, whose flag is still set, so a reader whose
  // open() failed must cope with read().
  for (int i = 0; i < 200 && !got; ++i) {
    got = set.readGameData();
    if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(got);
  // The tolerance allows for the float: 1.111f is off from 1.111 by less than 6e-8, well below
  // 1e-6.
  EXPECT_NEAR(set.data.values[base::pitch_position], 1.111, 1e-6);

  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(portHeld(4321));
  // Resetting X-Plane clears its flag alone, and the surviving one becomes the current game. It
  // takes a second reset to empty the set, and the third finds nothing and returns false.
  EXPECT_EQ(set.getGameID(), kDirtRally2);
  EXPECT_TRUE(set.resetGame());
  EXPECT_EQ(set.getGameID(), -1);
  EXPECT_FALSE(set.resetGame());
}

TEST(GameNames, EveryIdHasItsNameAndFitsTheBuffer) {
  // Null: an id without a row (yet), which names no game.
  const char* expected[kGameIdSlots] = {"Xplane",
                                        "DCS",
                                        "MSFS2020",
                                        "AssettoCorsa/Comp.",
                                        "RaceRoom",
                                        "DirtRally2",
                                        "Condor2",
                                        "F1-2023-24",
                                        "NoLimits2",
                                        "PCAR2/Automobilista2",
                                        "iRacing",
                                        "WRC23",
                                        "BeamNG",
                                        "LFS",
                                        "rFactor2",
                                        "MSFS2024",
                                        "AssettoCorsaEvo",
                                        "ETSM2/AMT",
                                        "Forza",
                                        "GT7",
                                        "LMU",
                                        "IL-2",
                                        "RBR"};
  GameSourceSet set{CountingClock::clock()};
  int rows = 0;
  for (int id = 0; id < kGameIdSlots; ++id) {
    SCOPED_TRACE(id);
    // Without this, a flag from an earlier id that ranks higher would win and hide the name of the
    // id under test.
    set.clearAllFlags();
    set.connected[id] = 1;
    // Eight bytes longer than the capacity, so a name that is too long still lands inside the
    // array, where the checks below can see it.
    char buf[kGameNameCapacity + 8];
    // A fill value that is neither the terminator nor part of a name, so each byte still holding
    // it was not written to.
    std::memset(buf, 0x7F, sizeof buf);
    set.gameName(buf);
    EXPECT_STREQ(buf, expected[id] ? expected[id] : "No Game online");
    // getGameID walks the table rows and not the flag array, so a flag set for an id without a row
    // is not seen and counts as no game.
    EXPECT_EQ(set.getGameID(), expected[id] ? id : kNoGame);
    EXPECT_EQ(findGame(id) != nullptr, expected[id] != nullptr);
    rows += expected[id] != nullptr;
    // Starts just behind the terminator: for "DCS" the first byte checked is index 4.
    for (std::size_t k = std::strlen(buf) + 1; k < sizeof buf; ++k)
      ASSERT_EQ(buf[k], 0x7F) << "wrote past the name of " << id;
    EXPECT_LE(std::strlen(buf) + 1, static_cast<std::size_t>(kGameNameCapacity));
  }
  // Catches a table that disagrees with the list as a whole: two rows with the same id, or a row
  // whose id lies outside the slots, would make kGameCount larger than the number of names found.
  EXPECT_EQ(rows, kGameCount);
}

TEST(GameOrder, TheFirstSetFlagInPreferenceOrderWins) {
  GameSourceSet set{CountingClock::clock()};
  // Set flags from the back of the order; each time the new one wins.
  for (int i = static_cast<int>(std::size(kProbeOrder)) - 1; i >= 0; --i) {
    // Earlier flags stay set, so from the second round on the new game has to win against those
    // behind it, up to X-Plane against the other 17.
    set.connected[kProbeOrder[i]] = 1;
    EXPECT_EQ(set.getGameID(), kProbeOrder[i]);
  }
  set.clearAllFlags();
  // The order in which flags are set must not matter, nor the size of the ids. Assetto Corsa EVO
  // has the higher id, 16, but stands one place before RaceRoom in the probe order.
  set.connected[kTruckSim] = 1;
  set.connected[kRFactor2] = 1;
  set.connected[kAssettoCorsaEvo] = 1;
  set.connected[kRaceRoom] = 1;
  EXPECT_EQ(set.getGameID(), kAssettoCorsaEvo) << "16 ranks before 4";
  set.connected[kMsfs2024] = 1;
  set.connected[kAssettoCorsa] = 1;
  EXPECT_EQ(set.getGameID(), kMsfs2024) << "15 ranks before 3";
}

TEST(GameOrder, RequestedProfileIsTheGroundStateOfTheFirstConnectedGame) {
  GameSourceSet set{CountingClock::clock()};
  EXPECT_EQ(set.requestedProfile(), -1);
  // A reader's groundState starts at 0, so a connected game that has not reported being on the
  // ground asks for profile 0, which is distinct from -1 for no game.
  set.connected[kCondor2] = 1;
  EXPECT_EQ(set.requestedProfile(), 0);
  set.connected[kMsfs2024] = 1;
  // MSFS 2024 ranks before Condor 2, so its value replaces Condor's 0. X-Plane, set last, ranks
  // before both and brings the answer back to 0 although this 1 is still stored.
  set.readerAs<Msfs2024Reader>(kMsfs2024).groundState = 1;
  EXPECT_EQ(set.requestedProfile(), 1);
  set.connected[kXPlane] = 1;
  EXPECT_EQ(set.requestedProfile(), 0);
}

}  // namespace
}  // namespace vr::sources
