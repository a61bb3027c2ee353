// The shared-memory racing readers on real named blocks: the test plays the
// game (creates the block, writes an image of it), the engine side connects
// through GameSourceSet or the reader's own open, reads through the mapped
// view and releases. Games that need a running process get the idle
// stand-in under their executable name.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "sources/assetto_corsa_reader.h"
#include "sources/game_source_set.h"
#include "sources/iracing_reader.h"
#include "sources/lmu_reader.h"
#include "sources/pcars2_reader.h"
#include "sources/raceroom_reader.h"
#include "sources/rfactor2_reader.h"
#include "sources/truck_sim_reader.h"
#include "sources/testing/game_fixtures.h"
#include "sources/testing/racing_blocks.h"

namespace vr::sources {
namespace {

using namespace base;
using testing::CountingClock;
using testing::GameBlock;
using testing::GameProcess;

// A writable view of a block the test publishes, for rewriting fields.
struct Published {
  // A gtest ASSERT cannot be used in a constructor, so a block that fails to be created is
  // recorded as a failure while the test body still runs on.
  Published(const std::string& name, std::size_t size) : block(name, size) {
    EXPECT_TRUE(block.ok()) << name;
  }
  // Offsets count bytes and T sets the type that is stored. A literal deduces its own type, so
  // 1.0f stores a float, but a one-byte flag has to be spelt put<std::uint8_t>(0, 1) because a
  // bare 1 would deduce int.
  template <class T>
  Published& put(std::size_t at, T v) {
    block.put(at, v);
    return *this;
  }
  GameBlock block;
};

// gtest builds a new fixture for each test, so packet ids, stamps and open views held in the set
// do not carry over from one test to the next.
class ShmReaders : public ::testing::Test {
 protected:
  // Resets until the set reports nothing left to release, which also covers a test that stopped
  // early at an ASSERT. The blocks in the test body are already destroyed by then, so a reader may
  // briefly outlive the block it mapped.
  ~ShmReaders() override {
    while (set.resetGame()) {
    }
  }
  // Clearing the flags first leaves this game as the one connectGame is asked for. The result is
  // that of connectGame, so a refused block shows up as false.
  bool connect(int id) {
    set.clearAllFlags();
    set.connected[id] = 1;
    return set.connectGame();
  }
  // Lets the stopwatch see a measurable interval between two reads.
  static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(3)); }
  // timeFrame after two accepted reads `pause()` apart.
  static void expectTimeFrame(const GameData& d) {
    // timeFrame is in milliseconds. The lower bound sits a little under the 3 ms sleep to allow
    // for timer granularity; the wide upper bound tolerates a busy machine but still catches a
    // step taken from a wrong start.
    EXPECT_GE(d.timeFrame, 2.5);
    EXPECT_LT(d.timeFrame, 1000.0);
  }

  GameSourceSet set{CountingClock::clock()};
};

TEST_F(ShmReaders, AssettoCorsaReadsWhenThePacketIdMovesAndKeepsItOverAReset) {
  Published graphics(kAcGraphicsName, kAcGraphicsSize);
  graphics.put<std::int32_t>(kAcStatusOffset, kAcStatusLive);
  Published physics(kAcPhysicsName, kAcPhysicsSize);
  // Offset 0 is the packet id, 48 the vertical acceleration in g, 212 the pitch in radians and 576
  // the forward speed, as the expectations below show.
  physics.put<std::int32_t>(0, 41).put(48, 1.0f).put(212, 0.1f).put(576, 33.0f);

  ASSERT_TRUE(connect(kAssettoCorsa));
  EXPECT_TRUE(set.readGameData());
  // 1.0 g at offset 48 comes out negated and scaled by 9.81. The tolerance is tight enough to tell
  // that factor from the 9.80665 used for gravity in the rFactor 2 and LMU tests.
  EXPECT_NEAR(set.data.values[vertica_accel], -9.81, 1e-6);
  EXPECT_NEAR(set.data.values[longitu_speed], 33.0, 1e-6);
  // The expected value starts from 0.1f, not 0.1: the float's rounding error grows to about 8.5e-8
  // degrees, which is more than the tolerance.
  EXPECT_NEAR(set.data.values[pitch_position], 0.1f / 3.14159265358979 * 180, 1e-9);
  EXPECT_NEAR(set.data.values[vertica_accel_g],
              set.data.values[vertica_accel] + set.data.values[vertica_gravi], 1e-12);
  EXPECT_FALSE(set.readGameData()) << "the game has not written again";

  pause();
  physics.put<std::int32_t>(0, 42).put(576, 34.0f);
  EXPECT_TRUE(set.readGameData());
  expectTimeFrame(set.data);
  EXPECT_NEAR(set.data.values[longitu_speed], 34.0, 1e-6);

  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).physics.isOpen());
  ASSERT_TRUE(connect(kAssettoCorsa));
  // The block still holds id 42, the one read last, so mapping it again does not pass old physics
  // off as new. Id 43 below is accepted.
  EXPECT_FALSE(set.readGameData()) << "the last packet id survives the reset";
  physics.put<std::int32_t>(0, 43);
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).groundState, 0);
}

TEST_F(ShmReaders, AssettoCorsaEvoReadsItsOwnPhysicsView) {
  // This game publishes under the same physics name as Assetto Corsa, so the two readers can be
  // told apart by their own state alone. No graphics block is created here, and the connection
  // must succeed without one.
  Published physics(kAcPhysicsName, kAcPhysicsSize);
  physics.put<std::int32_t>(0, 7).put(568, -2.5f);
  ASSERT_TRUE(connect(kAssettoCorsaEvo));
  EXPECT_TRUE(set.readGameData());
  EXPECT_NEAR(set.data.values[lateral_speed], -2.5, 1e-6);
  EXPECT_EQ(set.readerAs<AssettoCorsaEvoReader>(kAssettoCorsaEvo).lastPacketId, 7);
  EXPECT_EQ(set.readerAs<AssettoCorsaReader>(kAssettoCorsa).lastPacketId, 0)
      << "the instances keep their own ids";
  EXPECT_FALSE(set.readGameData());
}

TEST_F(ShmReaders, AReaderWithoutItsViewReadsNothing) {
  // A failed connection leaves the flag set; the reads find nothing mapped.
  for (int id : {kAssettoCorsa, kAssettoCorsaEvo, kRaceRoom, kPCars2, kRFactor2, kTruckSim,
                 kIRacing, kLmu}) {
    SCOPED_TRACE(displayName(id));
    set.clearAllFlags();
    set.connected[id] = 1;
    // The flag was set by hand without connectGame, so the read must notice the missing view by
    // itself and return false instead of touching unmapped memory.
    EXPECT_FALSE(set.readGameData());
  }
}

// The reader's own probe by name still opens the block after the game has
// closed it when the platform keeps a held object's name alive (Windows
// does while any handle is open; POSIX unlinks it with the creator).
bool nameOutlivesItsCreator() {
  // Declared outside the inner scope so that this handle is still open when the creator is
  // destroyed. Whether a second open then succeeds is the answer.
  platform::SharedMemory held;
  {
    GameBlock game("Local\\vr_shm_name_probe", 64);
    held.openExisting("Local\\vr_shm_name_probe", false);
  }
  platform::SharedMemory again;
  return again.openExisting("Local\\vr_shm_name_probe", false);
}

TEST_F(ShmReaders, RaceRoomReadsWhileDrivingAndFollowsItsFlags) {
  Published game(kR3eName, kR3eSize);
  // Forward speed is negative in the block, so -20.0 must become 20.0; yaw and yaw rate, in
  // radians, are negated too. The values are in place before the flags are tried, so a read that
  // wrongly decodes would show.
  game.put<double>(112, -20.0).put<double>(176, 0.5).put<double>(248, 0.25);
  auto& r = set.readerAs<RaceRoomReader>(kRaceRoom);
  EXPECT_FALSE(r.read(set.data)) << "not mapped yet";

  ::testing::internal::CaptureStdout();
  // The view is opened on the reader itself and not through connectGame, so the reads in this test
  // call r.read directly.
  ASSERT_TRUE(r.shm.open(kR3eName, kR3eSize, kR3eFound));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Found RRRE.exe, mapping shared memory...\nMemory mapped successfully\n");
  EXPECT_EQ(r.shm.active, 1);

  // The three flags at 16, 20 and 24 are raised one at a time, with the previous one cleared,
  // which proves that each stops the reading by itself.
  game.put<std::int32_t>(16, 1);
  EXPECT_FALSE(r.read(set.data));
  EXPECT_EQ(r.shm.active, 0) << "paused";
  game.put<std::int32_t>(16, 0).put<std::int32_t>(20, 1);
  EXPECT_FALSE(r.read(set.data));
  EXPECT_EQ(r.shm.active, 0) << "in the menus";
  game.put<std::int32_t>(20, 0).put<std::int32_t>(24, 1);
  EXPECT_FALSE(r.read(set.data));
  EXPECT_EQ(r.shm.active, 0) << "in a replay";
  game.put<std::int32_t>(24, 0);
  EXPECT_EQ(set.data.values[longitu_speed], 0) << "nothing decoded so far";

  EXPECT_TRUE(r.read(set.data));
  EXPECT_EQ(r.shm.active, 1);
  EXPECT_EQ(set.data.values[longitu_speed], 20.0);
  EXPECT_NEAR(set.data.values[yaw_position], -0.5 / 3.14159265358979 * 180, 1e-12);
  EXPECT_NEAR(set.data.values[yaw_speed], -0.25 / 3.14159265358979 * 180, 1e-12);
  pause();
  EXPECT_TRUE(r.read(set.data)) << "every call while live is new data";
  expectTimeFrame(set.data);
}

TEST_F(ShmReaders, ProjectCars2ReadsInGameStateTwoOnly) {
  Published game(kPCars2Name, kPCars2Size);
  // Offset 6924 holds the forward speed, passed on with its sign, and 6908 the yaw in radians,
  // which is negated.
  game.put(6924, 55.0f).put(6908, 0.2f);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(connect(kPCars2));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Memory mapped successfully\n");
  auto& r = set.readerAs<PCars2Reader>(kPCars2);
  EXPECT_FALSE(set.readGameData()) << "game state 0";
  EXPECT_EQ(r.shm.active, 0);
  game.put<std::uint32_t>(8, 2);
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(r.shm.active, 1);
  EXPECT_NEAR(set.data.values[longitu_speed], 55.0, 1e-6);
  EXPECT_NEAR(set.data.values[yaw_position], -0.2f / 3.14159265358979 * 180, 1e-9);
  EXPECT_TRUE(set.readGameData());
  // State 3 follows a successful read in state 2, so the reader has to check the state on every
  // call, not just once after connecting.
  game.put<std::uint32_t>(8, 3);
  EXPECT_FALSE(set.readGameData());
  EXPECT_EQ(r.shm.active, 0);
}

TEST_F(ShmReaders, RaceRoomAndProjectCars2NoticeTheGameClosingItsBlock) {
  if (nameOutlivesItsCreator())
    GTEST_SKIP() << "this platform keeps the name of a block we still hold open";
  {
    // Held by pointer so the game's side can be closed in the middle of the test while the reader
    // keeps its view.
    auto game = std::make_unique<Published>(kR3eName, kR3eSize);
    ::testing::internal::CaptureStdout();
    ASSERT_TRUE(set.readerAs<RaceRoomReader>(kRaceRoom).shm.open(kR3eName, kR3eSize, kR3eFound));
    ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(set.readerAs<RaceRoomReader>(kRaceRoom).read(set.data));
    game.reset();
    EXPECT_FALSE(set.readerAs<RaceRoomReader>(kRaceRoom).read(set.data));
    EXPECT_EQ(set.readerAs<RaceRoomReader>(kRaceRoom).shm.active, 0);
    // This view was opened by hand, so it is released by hand before the second half connects
    // another game.
    set.readerAs<RaceRoomReader>(kRaceRoom).shm.release();
  }
  auto game = std::make_unique<Published>(kPCars2Name, kPCars2Size);
  game->put<std::uint32_t>(8, 2);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(connect(kPCars2));
  ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(set.readGameData());
  game.reset();
  EXPECT_FALSE(set.readGameData());
  EXPECT_EQ(set.readerAs<PCars2Reader>(kPCars2).shm.active, 0);
}

TEST_F(ShmReaders, TruckSimReadsWhileTheRunningByteIsSet) {
  Published game(kTruckName, kTruckSize);
  // These floats sit at offsets that are not multiples of four, so the layout is packed and cannot
  // be read as naturally aligned fields.
  game.put(25, 1.2f).put(41, 17.0f).put(77, -17.0f);
  ASSERT_TRUE(connect(kTruckSim));
  EXPECT_FALSE(set.readGameData()) << "running byte 0";
  game.put<std::uint8_t>(0, 1);
  EXPECT_TRUE(set.readGameData());
  pause();
  // Nothing was written since the last read, yet it counts as new data: this reader goes by the
  // running byte, not by a change in the block.
  EXPECT_TRUE(set.readGameData());
  expectTimeFrame(set.data);
  EXPECT_NEAR(set.data.values[speed], 17.0, 1e-6);
  EXPECT_NEAR(set.data.values[longitu_speed], 17.0, 1e-6);
  // 1.2 turns are 432 degrees. The channel is held at 360 and not wrapped round to 72.
  EXPECT_EQ(set.data.values[yaw_position], 360.0) << "1.2 turns, limited";
  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(set.readerAs<TruckSimReader>(kTruckSim).block.isOpen());
}

TEST_F(ShmReaders, RFactor2ReadsNewerTimeStampsAcrossAReconnection) {
  GameProcess game("rFactor2.exe", VR_IDLE_EXE);
  ASSERT_TRUE(game.listed());
  Published block(kRFactor2Name, kRFactor2Size);
  // Identity orientation, a forward speed, the plug-in's first stamp.
  block.put<double>(232, 1.0).put<double>(264, 1.0).put<double>(296, 1.0);
  // Offset 200 holds the forward speed, negative when driving forward, and offset 12 the time
  // stamp that marks new data.
  block.put<double>(200, -12.0).put<double>(12, 0.5);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(connect(kRFactor2));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Memory mapped successfully\n");
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(set.data.values[longitu_speed], 12.0);
  EXPECT_NEAR(set.data.values[yaw_position], 0.0, 1e-12);
  // The ones at 232, 264 and 296 are the diagonal of a 3x3 matrix of doubles. With that identity
  // the car is level and gravity falls wholly on the vertical channel.
  EXPECT_NEAR(set.data.values[vertica_gravi], 9.80665, 1e-12);
  EXPECT_FALSE(set.readGameData()) << "same stamp";
  pause();
  block.put<double>(12, 0.52);
  EXPECT_TRUE(set.readGameData());
  expectTimeFrame(set.data);

  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(set.readerAs<RFactor2Reader>(kRFactor2).shm.block.isOpen());
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(connect(kRFactor2));
  ::testing::internal::GetCapturedStdout();
  block.put<double>(12, 0.1);  // the plug-in started again from a lower stamp
  EXPECT_FALSE(set.readGameData()) << "the last stamp survives the reset";
  // The reader still remembers 0.52, so 0.1 was refused and 0.53 is taken. After a plug-in restart
  // nothing is read until the stamp passes the old one.
  block.put<double>(12, 0.53);
  EXPECT_TRUE(set.readGameData());
}

TEST_F(ShmReaders, LmuReadsThePlayersCarWhileItHasOne) {
  // Detection needs the process and the block.
  auto block = std::make_unique<Published>(kLmuName, kLmuSize);
  EXPECT_FALSE(set.reader(kLmu).probe()) << "no game process";
  GameProcess game("Le Mans Ultimate.exe", VR_IDLE_EXE);
  ASSERT_TRUE(game.listed());
  EXPECT_TRUE(set.reader(kLmu).probe());

  // Two cars; the player drives the second one, forward at 30 m/s.
  const std::size_t car1 = kLmuRecordsAt + kLmuRecordSize;
  block->put<std::int32_t>(kLmuVersionAt, 1300);
  block->put<std::uint8_t>(kLmuActiveVehiclesAt, 2).put<std::uint8_t>(kLmuPlayerIndexAt, 1);
  for (std::size_t r : {kLmuRecordsAt, car1})
    block->put<double>(r + 232, 1.0).put<double>(r + 264, 1.0).put<double>(r + 296, 1.0);
  // The first car gets a different speed and a later stamp as a decoy: a reader that took record 0
  // would report 70 instead of 30.
  block->put<double>(kLmuRecordsAt + 200, -70.0).put<double>(kLmuRecordsAt + 12, 9.0);
  block->put<double>(car1 + 200, -30.0).put<double>(car1 + 12, 4.0);
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(connect(kLmu));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Memory mapped successfully\n");
  // The version is picked up while connecting, before the first read, so it has to be in the block
  // before connect.
  EXPECT_EQ(set.readerAs<LmuReader>(kLmu).loggedVersion, 1300);
  EXPECT_FALSE(set.readGameData()) << "the player has no vehicle yet";
  block->put<std::uint8_t>(kLmuPlayerHasVehicleAt, 1);
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(set.data.values[longitu_speed], 30.0);
  EXPECT_NEAR(set.data.values[vertica_accel_g], 9.80665, 1e-12);
  EXPECT_FALSE(set.readGameData()) << "same session time";
  pause();
  block->put<double>(car1 + 12, 4.02);
  EXPECT_TRUE(set.readGameData());
  expectTimeFrame(set.data);
  // A player index the block cannot hold: nothing reaches the channels.
  block->put<std::uint8_t>(kLmuActiveVehiclesAt, 200).put<std::uint8_t>(kLmuPlayerIndexAt, 150);
  // Index 150 is below the claimed 200 vehicles, so comparing it with that count would let it
  // through. The stamp moves on as well, so the refusal cannot be put down to an unchanged session
  // time.
  block->put<double>(car1 + 12, 4.04);
  EXPECT_FALSE(set.readGameData());
  EXPECT_EQ(set.data.values[longitu_speed], 30.0);
  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(set.readerAs<LmuReader>(kLmu).shm.block.isOpen());

  // A block shorter than the records is refused.
  block.reset();
  // The reader and the test have both let go of the full-size block by now. On Windows a surviving
  // one would be reopened under this name with its old size, and the short case would not be
  // tested.
  Published shortBlock(kLmuName, kLmuSize - kLmuRecordSize);
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(connect(kLmu));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Failed to map buffer");
}

TEST_F(ShmReaders, IRacingReadsEveryCallAndRefusesAMalformedHeader) {
  GameProcess sim("Iracing.exe", VR_IDLE_EXE);
  ASSERT_TRUE(sim.listed());
  platform::NamedEvent event;
  // The reader opens the event as well as the mapping, so both must exist before connect.
  ASSERT_TRUE(event.create(kIRacingEventName));
  testing::SdkBlock image;
  image.tick(0, 100).tick(1, 101);
  Published block(kIRacingMapName, testing::SdkBlock::kSize);
  // Changes to the image stay private until this copies all of it into the block, so every edit
  // below needs a publish before the next read.
  const auto publish = [&] {
    for (std::size_t i = 0; i < image.bytes.size(); ++i) block.put(i, image.bytes[i]);
  };
  publish();

  auto& r = set.readerAs<IRacingReader>(kIRacing);
  EXPECT_FALSE(r.read(set.data)) << "not connected";
  ASSERT_TRUE(connect(kIRacing));
  EXPECT_TRUE(r.initialised);
  EXPECT_GE(r.copy.size(), kIRacingCopySize);

  // The first call only takes the count; nothing is read.
  set.data.values[vertica_accel_g] = 9.0;
  EXPECT_TRUE(set.readGameData());
  // 101 is the higher of the two tick counts, 100 and 101, so the newest buffer sets the starting
  // point.
  EXPECT_EQ(r.lastTickCount, 101);
  // The planted 9.0 is still there, which shows that a call may return true without having decoded
  // anything.
  EXPECT_EQ(set.data.values[vertica_accel_g], 9.0);
  EXPECT_EQ(r.lastBufferTime, 0);

  image.tick(0, 102);
  publish();
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(set.data.values[vertica_accel_g], 2.5f) << "buffer 0, VertAccel";
  EXPECT_NE(r.lastBufferTime, 0);
  // The removing split: the simulator's accelerations include gravity.
  EXPECT_NEAR(set.data.values[vertica_accel],
              set.data.values[vertica_accel_g] - set.data.values[vertica_gravi], 1e-12);
  pause();
  EXPECT_TRUE(set.readGameData()) << "no new buffer, still new data";
  expectTimeFrame(set.data);

  image.put<std::int32_t>(4, 0);  // the simulator stopped
  publish();
  EXPECT_TRUE(set.readGameData());
  // Stopping drops the remembered tick, so the counts of a later session are not compared with
  // those of the old one.
  EXPECT_EQ(r.lastTickCount, kIRacingNoTick);

  // Offset 4 goes back to 1 because a stopped simulator still returns true; the false below then
  // comes from the buffer length at offset 36.
  image.put<std::int32_t>(4, 1).put<std::int32_t>(36, 8000);  // buffer past the view
  publish();
  EXPECT_FALSE(set.readGameData()) << "a malformed header is no new data";

  EXPECT_TRUE(set.resetGame());
  EXPECT_FALSE(r.initialised);
  EXPECT_FALSE(r.mapping.isOpen());
  EXPECT_FALSE(r.event.isOpen());
  EXPECT_FALSE(r.read(set.data)) << "the open markers went with the reset";
}

TEST_F(ShmReaders, IRacingCopiesBuffersLongerThanTenThousandBytes) {
  // A mapping of 40,000 bytes whose two data buffers are 12,000 bytes long:
  // the copy buffer grows to the view at start-up, not on the tick.
  constexpr std::size_t kMapSize = 40000, kBufLen = 12000, kFirst = 2048;
  testing::SdkBlock image;
  image.bytes.resize(kMapSize, 0);
  image.put<std::int32_t>(36, kBufLen);
  // Buffer 0 covers bytes 2048 to 14048 and buffer 1 bytes 14048 to 26048, both inside the
  // 40,000-byte mapping, so the header is valid and size alone is being tested.
  image.put<std::int32_t>(52, kFirst).put<std::int32_t>(68, kFirst + kBufLen);
  image.tick(0, 1).tick(1, 2);
  image.variable(2, "VertAccel", 11000);  // past the first 10,000 bytes
  // The value lands at 2048 + 12000 + 11000 = 25048, in buffer 1, the newer one with tick 2. 4.25
  // is exact in a float, so it can be compared for equality.
  image.put(kFirst + kBufLen + 11000, 4.25f);

  GameProcess sim("iRacingSim64DX11.exe", VR_IDLE_EXE);
  ASSERT_TRUE(sim.listed());
  platform::NamedEvent event;
  ASSERT_TRUE(event.create(kIRacingEventName));
  Published block(kIRacingMapName, kMapSize);
  for (std::size_t i = 0; i < image.bytes.size(); ++i) block.put(i, image.bytes[i]);

  auto& r = set.readerAs<IRacingReader>(kIRacing);
  ASSERT_TRUE(connect(kIRacing));
  EXPECT_GE(r.copy.size(), kMapSize);
  // Replaces the marker for no tick, so the call that merely takes the count is skipped and tick
  // 2, being above 0, is read at once.
  r.lastTickCount = 0;
  EXPECT_TRUE(set.readGameData());
  EXPECT_EQ(r.lastTickCount, 2);
  EXPECT_EQ(set.data.values[vertica_accel_g], 4.25);
}

}  // namespace
}  // namespace vr::sources
