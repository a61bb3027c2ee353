// SimConnectReader against our SimConnect double, loaded at run time the
// way the engine loads the simulator's library (SimConnect.dll beside the
// test under Wine, libSimConnect.so on the test's run path natively). The
// test plays the simulator through the double's shared-memory channel.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "base/game_data.h"
#include "sources/simconnect_reader.h"
#include "tests/simconnect_double/sim_channel.h"

namespace vr::sources {
namespace {

using namespace base;

// The final newline of the log adds no empty entry, since getline stops at the end of the stream.
std::vector<std::string> lines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// An empty log gives an empty string, so a comparison fails cleanly where back() on an empty
// vector would be undefined.
std::string lastLine(const std::string& log) {
  const auto l = lines(log);
  return l.empty() ? std::string() : l.back();
}

// Each test gets a fresh simulator side, reader and GameData. The simulator channel must exist
// before a reader connects, so SetUp creates it and the tests connect afterwards.
class SimConnectReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.create());
    // Starts from an empty log and no forced failure, whatever the channel held before.
    sim.clearLog();
    sim.setRefuseOpen(false);
    sim.setFailSubscribe(simdouble::kNoFailure);
  }
  void TearDown() override {
    // The reader closes while the channel still exists, because the double logs the Close call
    // there.
    reader.close();
    sim.close();
  }
  // Detection and connectGame, as GameSourceSet runs them.
  void connect() {
    ASSERT_TRUE(reader.connect(kSimConnectClientName));
    ASSERT_TRUE(reader.setUp());
    // Drops the setup calls, so the log afterwards holds only what the test itself causes.
    sim.clearLog();
  }
  // Angles are in radians as the simulator sends them. The pitch of -0.05 comes out of the reader
  // as about +2.86 degrees, since the decoder flips its sign, and the 1.0 is the vertical body
  // acceleration without gravity.
  simdouble::AircraftState state(double bank, std::int64_t onGround) {
    simdouble::AircraftState s;
    s.bank = bank;
    s.pitch = -0.05;
    s.accelBody[1] = 1.0;
    s.simOnGround = onGround;
    return s;
  }

  simdouble::SimHost sim;
  SimConnectReader reader;
  GameData data;
};

TEST_F(SimConnectReaderTest, SetUpMakesTheCallsInOrder) {
  ASSERT_TRUE(reader.connect("Vellorapid"));
  EXPECT_TRUE(reader.hasConnection());
  ASSERT_TRUE(reader.setUp());
  // One line per call with its arguments. Type 4 is the 64-bit float and 2 the 64-bit integer, and
  // 4294967295 is kSimUnusedDatum, 0xFFFFFFFF, printed unsigned.
  const std::vector<std::string> expected = {
      "Open Vellorapid 0 0 0 0",
      "AddToDataDefinition 0 ACCELERATION BODY X|meter per second squared|4|0|4294967295",
      "AddToDataDefinition 0 ACCELERATION BODY Y|meter per second squared|4|0|4294967295",
      "AddToDataDefinition 0 ACCELERATION BODY Z|meter per second squared|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION ACCELERATION BODY X|radians per second "
      "squared|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION ACCELERATION BODY Y|radians per second "
      "squared|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION ACCELERATION BODY Z|radians per second "
      "squared|4|0|4294967295",
      "AddToDataDefinition 0 VELOCITY BODY X|meter per second|4|0|4294967295",
      "AddToDataDefinition 0 VELOCITY BODY Y|meter per second|4|0|4294967295",
      "AddToDataDefinition 0 VELOCITY BODY Z|meter per second|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION VELOCITY BODY X|radians per second|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION VELOCITY BODY Y|radians per second|4|0|4294967295",
      "AddToDataDefinition 0 ROTATION VELOCITY BODY Z|radians per second|4|0|4294967295",
      "AddToDataDefinition 0 PLANE HEADING DEGREES TRUE|radians|4|0|4294967295",
      "AddToDataDefinition 0 PLANE BANK DEGREES|radians|4|0|4294967295",
      "AddToDataDefinition 0 PLANE PITCH DEGREES|radians|4|0|4294967295",
      "AddToDataDefinition 0 GEAR IS ON GROUND|Bool|2|0|4294967295",
      "AddToDataDefinition 0 SIM ON GROUND|Bool|2|0|4294967295",
      "RequestDataOnSimObject 0 0 0 3 0 0 0 0",
      "SubscribeToSystemEvent 6 Crashed",
      "SubscribeToSystemEvent 7 Quit",
      "SubscribeToSystemEvent 4 SimStart",
      "SubscribeToSystemEvent 5 SimStop",
      "SubscribeToSystemEvent 3 Sim",
  };
  // Comparing the whole list also catches an extra, missing or swapped call; a swapped definition
  // would shift values into the wrong channels with no error from the library.
  EXPECT_EQ(lines(sim.callLog()), expected);
  reader.close();
  EXPECT_FALSE(reader.hasConnection());
  EXPECT_EQ(lastLine(sim.callLog()), "Close");
}

TEST_F(SimConnectReaderTest, OnlyTheLastSubscriptionDecides) {
  // The four later subscriptions succeed and overwrite this failed result, so setUp still returns
  // true.
  sim.setFailSubscribe(kSimEventCrashed);  // the first one
  ASSERT_TRUE(reader.connect(kSimConnectClientName));
  EXPECT_TRUE(reader.setUp());
  EXPECT_TRUE(reader.hasConnection());
  reader.close();

  // No later call replaces this failure, so setUp closes the connection itself.
  sim.setFailSubscribe(kSimEventSim);  // the last one
  ASSERT_TRUE(reader.connect(kSimConnectClientName));
  sim.clearLog();
  EXPECT_FALSE(reader.setUp());
  EXPECT_FALSE(reader.hasConnection());
  // The log was cleared after connect, so this Close can only come from the failed setUp.
  EXPECT_EQ(lastLine(sim.callLog()), "Close");
  EXPECT_FALSE(reader.read(data));
}

TEST_F(SimConnectReaderTest, OpenFailsWithoutSimulatorOrLibrary) {
  sim.setRefuseOpen(true);
  EXPECT_FALSE(reader.connect(kSimConnectClientName));
  EXPECT_FALSE(reader.hasConnection());
  sim.setRefuseOpen(false);
  // The next steps need close() to take the channel away; with a block left from before, an open
  // could still find a simulator.
  ASSERT_FALSE(sim.foundExisting())
      << "a channel block left by a killed run (/dev/shm/Local_VellorapidSimConnectDouble)";
  sim.close();  // the simulator is gone: its block with it
  EXPECT_FALSE(reader.connect(kSimConnectClientName));
  // With no handle both calls return false before they reach the library.
  EXPECT_FALSE(reader.setUp());
  EXPECT_FALSE(reader.read(data));

  // The simulator is back, so the failure below can only come from the library that does not
  // exist.
  ASSERT_TRUE(sim.create());
  // Declared before the reader that points to it, so it is destroyed after that reader.
  SimConnectBinding missing(platform::libraryFileName("NoSuchSimConnect"));
  SimConnectReader other;
  other.binding = &missing;
  EXPECT_FALSE(other.connect(kSimConnectClientName));
  EXPECT_FALSE(missing.loaded());
  EXPECT_FALSE(other.hasConnection());
  EXPECT_FALSE(other.read(data));
}

TEST_F(SimConnectReaderTest, ReadsObjectDataAndIgnoresEvents) {
  connect();
  sim.publish(simdouble::eventRecord(kSimEventSimStart));
  sim.publish(simdouble::eventRecord(kSimEventSim));
  sim.publish(simdouble::objectDataRecord(0, state(0.1, 1)));
  sim.publish(simdouble::eventRecord(kSimEventSimStop));
  sim.publish(simdouble::eventRecord(kSimEventCrashed));
  // Long enough to be decoded, so only its request id keeps it out. If it were applied, the roll
  // would be 0.9 rad and the ground state 0, and the checks below would fail.
  sim.publish(simdouble::objectDataRecord(1, state(0.9, 0)));  // another request
  // One call takes all six records; the events around the data change no channel and do not end
  // the drain.
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[roll_position], 0.1 * 180 / 3.14159265358979, 1e-9);
  // Published as -0.05 rad and reported positive, about 2.86 degrees.
  EXPECT_NEAR(data.values[pitch_position], 0.05 * 180 / 3.14159265358979, 1e-9);
  EXPECT_EQ(reader.groundState, 1);
  // Adding form: accelerations without gravity plus the split.
  EXPECT_NEAR(data.values[vertica_accel_g], 1.0 + data.values[vertica_gravi], 1e-12);
  // At this attitude 9.80665 * cos(0.1) * cos(0.05) is about 9.745, so the bound sits just below
  // the expected value.
  EXPECT_GT(data.values[vertica_gravi], 9.7);

  // A later frame in the air.
  sim.publish(simdouble::objectDataRecord(0, state(-0.2, 0)));
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[roll_position], -0.2 * 180 / 3.14159265358979, 1e-9);
  // The ground state must fall back to 0, not stay at the 1 of the earlier frame.
  EXPECT_EQ(reader.groundState, 0);
}

TEST_F(SimConnectReaderTest, NoRecordStillTrueWithATimeFrame) {
  connect();
  ASSERT_TRUE(reader.read(data));  // the first interval spans since construction
  // No real interval is negative, so a value of 0 or more below proves that the call wrote the
  // time frame.
  data.timeFrame = -1;
  // Set by hand, since no record will arrive: the roll must survive the call, and gravity must be
  // computed from it.
  data.values[roll_position] = 3.0;
  ASSERT_TRUE(reader.read(data));
  EXPECT_GE(data.timeFrame, 0.0);
  EXPECT_LT(data.timeFrame, 10000.0);
  EXPECT_EQ(data.values[roll_position], 3.0);
  // With the roll at 3 degrees and the pitch at 0 this is about 0.513.
  EXPECT_NEAR(data.values[lateral_gravi],
              9.80665 * std::sin(3.0 * 3.14159265358979 / 180) *
                  std::cos(data.values[pitch_position] * 3.14159265358979 / 180),
              1e-9);
}

TEST_F(SimConnectReaderTest, ExceptionEndsTheCallRecordsWait) {
  connect();
  sim.publish(simdouble::exceptionRecord(7));
  sim.publish(simdouble::objectDataRecord(0, state(0.3, 0)));
  // The exception stops the drain before the data record, yet the call still counts as an update.
  ASSERT_TRUE(reader.read(data));
  EXPECT_EQ(data.values[roll_position], 0.0) << "the data after the exception waits";
  // The next call starts at the record left in the queue and applies it.
  ASSERT_TRUE(reader.read(data));
  EXPECT_NEAR(data.values[roll_position], 0.3 * 180 / 3.14159265358979, 1e-9);
  EXPECT_TRUE(reader.hasConnection());
}

TEST_F(SimConnectReaderTest, QuitClosesTheConnection) {
  // Quit reaches the reader in two forms, a record of its own kind and a subscribed event with id
  // 7; both must end the connection. Each round connects anew because the one before closed it.
  for (const auto& quit : {simdouble::quitRecord(), simdouble::eventRecord(kSimEventQuit)}) {
    SCOPED_TRACE(quit.size());
    connect();
    sim.publish(simdouble::objectDataRecord(0, state(0.4, 0)));
    sim.publish(quit);
    sim.publish(simdouble::objectDataRecord(0, state(0.8, 0)));
    EXPECT_FALSE(reader.read(data));
    EXPECT_FALSE(reader.hasConnection());
    // The data ahead of the quit is applied, about 22.9 degrees, while the 0.8 rad behind it is
    // never taken.
    EXPECT_NEAR(data.values[roll_position], 0.4 * 180 / 3.14159265358979, 1e-9);
    EXPECT_EQ(lastLine(sim.callLog()), "Close");
    EXPECT_FALSE(reader.read(data));
  }
}

TEST_F(SimConnectReaderTest, ShortRecordsAreNeverReadPastTheirSize) {
  connect();
  data.values[roll_position] = 5.0;
  // A full record has 40 + 8 * 17 = 176 bytes. The cuts below sit at or under a limit: 175 lacks
  // one byte of the last value, 11 lacks one byte of the kind, and 19 lacks one byte of the event
  // id, which ends at 20.
  const auto full = simdouble::objectDataRecord(0, state(0.6, 1));
  // The double hands out exactly the published bytes (ASan sees any read
  // past them in the native sanitized run).
  sim.publish(full.data(), 175);
  sim.publish(full.data(), 100);
  sim.publish(full.data(), 11);
  sim.publish(simdouble::eventRecord(kSimEventQuit).data(), 19);  // a Quit cut before its id
  // Ignored records do not end the drain, so the call takes all four and returns true.
  ASSERT_TRUE(reader.read(data));
  EXPECT_EQ(data.values[roll_position], 5.0);
  // The full record says on ground, so a 1 here would mean a cut record had been applied in part.
  EXPECT_EQ(reader.groundState, 0);
  EXPECT_TRUE(reader.hasConnection());
}

TEST_F(SimConnectReaderTest, TwoConnectionsEachGetTheRecords) {
  // MSFS 2020 and 2024 readers may both hold a connection.
  SimConnectReader second;
  connect();
  ASSERT_TRUE(second.connect(kSimConnectClientName));
  ASSERT_TRUE(second.setUp());
  // Published once, after both readers have connected and subscribed; neither may use up the
  // record for the other.
  sim.publish(simdouble::objectDataRecord(0, state(0.5, 1)));
  GameData other;
  ASSERT_TRUE(reader.read(data));
  ASSERT_TRUE(second.read(other));
  // Exact equality holds because both readers decode the same bytes with the same arithmetic.
  EXPECT_EQ(data.values[roll_position], other.values[roll_position]);
  EXPECT_EQ(second.groundState, 1);
  second.close();
}

}  // namespace
}  // namespace vr::sources
