// The interface loop's exports without a controller: start values, the
// steering flags, setStandartPort, an idle run and stops with and without a
// loop.
#include <gtest/gtest.h>

#include <chrono>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "link/port_discovery.h"
#include "link/controller_port.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"
#include "platform/testing/wait_for.h"

namespace vr::link {
namespace {

using platform::testing::waitFor;

bool blockExists(const char* name) {
  platform::SharedMemory m;
  return m.openExisting(name, false);
}

// The state the loop tests share (the loop thread and the waits reach it).
LinkState link;

const std::uint8_t kFrame[8] = {0xF9, 0xF9, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x0D};

TEST(InterfaceState, StartValuesBeforeAnyRun) {
  LinkState fresh;
  EXPECT_EQ(isInterfaceRunning(fresh), 1);  // interfaceActive starts true
  EXPECT_FALSE(fresh.interfaceThreadRunning);
  EXPECT_FALSE(fresh.interfaceThreadFinished);
  EXPECT_FALSE(fresh.autoconnectEnabled);
  EXPECT_EQ(fresh.standardPortNumber.load(), 0);
  EXPECT_EQ(fresh.serialAutoRepeatCount.load(), 0);
  EXPECT_EQ(fresh.serialFrameSender.nextMessageNumber, 1);
  EXPECT_FALSE(fresh.port.isOpen());
  // Nothing has been timed yet.
  EXPECT_EQ(getOutputTimeFrame(fresh), 0.0);
  // No loop: a stop must return at once (a hang here ends in the time-out).
  fresh.listenThreadRunning = true;
  stopInterface(fresh);
  EXPECT_FALSE(fresh.listenThreadRunning);
}

TEST(InterfaceState, StandardPortTextTakesTheNumberAfterCapitalCom) {
  struct Case {
    const char* text;
    std::int32_t result;
    std::int32_t port;  // standardPortNumber afterwards
  };
  const Case cases[] = {
      {"USB Serial (COM7)", 1, 7},
      {"com7", 0, 7},  // lower case: refused, number kept
      {"COM", 1, 0},   // no digits: 0
      {"COM12", 1, 12},
      {"xCOM -3 rest", 1, -3},  // white space and sign as atoi takes them
      {"COMCOM9", 1, 0},        // the first COM counts
      {"", 0, 0},
      {nullptr, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(setStandartPort(link, c.text), c.result) << (c.text ? c.text : "(null)");
    EXPECT_EQ(link.standardPortNumber.load(), c.port) << (c.text ? c.text : "(null)");
  }
  EXPECT_EQ(comPortName(-3), "COM-3");
}

TEST(InterfaceState, ConnectingTheNeverSetStandardPortFindsNoDevice) {
  link.standardPortNumber = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(connectStandardPort(link), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail vid..");
  EXPECT_FALSE(link.port.isOpen());
}

TEST(InterfaceState, PauseAndResumeSteerTheActiveFlag) {
  EXPECT_EQ(enableAutoconnect(link), 1);
  EXPECT_TRUE(link.autoconnectEnabled);
  EXPECT_EQ(pauseInterface(link), 1);
  EXPECT_EQ(isInterfaceRunning(link), 0);
  // With autoconnect on the loop's scan connects: resume returns at once.
  EXPECT_EQ(resumeInterface(link), 1);
  EXPECT_EQ(isInterfaceRunning(link), 1);

  EXPECT_EQ(disableAutoconnect(link), 1);
  EXPECT_FALSE(link.autoconnectEnabled);
  // No controller on the standard port: three attempts, 500 ms apart.
  link.standardPortNumber = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(resumeInterface(link), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail vid..fail vid..fail vid..");
  EXPECT_EQ(isInterfaceRunning(link), 1);
}

TEST(InterfaceState, AnIdleRunHoldsTheLinkBlocksAndStopsOnRequest) {
  EXPECT_FALSE(blockExists("Vellorapid_tx"));
  pauseInterface(link);  // a new run sets interfaceActive again
  std::thread loop([] { EXPECT_EQ(startInterface(link), 1); });
  // The thread raises its running flag first, then makes the blocks and
  // enters the loop (which reports it running): on a loaded machine seconds
  // can pass between the two.
  ASSERT_TRUE(waitFor([] {
    return link.interfaceThreadRunning.load() && isInterfaceRunning(link) == 1 &&
           blockExists("Vellorapid_tx") && blockExists("Vellorapid_rx");
  })) << "running "
      << isInterfaceRunning(link) << ", tx block " << blockExists("Vellorapid_tx") << ", rx block "
      << blockExists("Vellorapid_rx");

  // No peer yet: the message waits on both send queues, and stays there
  // after the run, for the next one.
  const std::uint8_t frame[8] = {0xF9, 0xF9, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x0D};
  EXPECT_EQ(sendMessage(link, frame, 8), 1);
  EXPECT_EQ(link.controllerTxQueue.size(), 1u);

  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a few idle passes
  EXPECT_FALSE(link.controllerAnswering);
  stopInterface(link);
  EXPECT_TRUE(link.interfaceThreadFinished);
  loop.join();
  EXPECT_FALSE(link.interfaceThreadRunning);
  EXPECT_FALSE(blockExists("Vellorapid_tx"));
  EXPECT_EQ(link.controllerTxQueue.size(), 1u);
  EXPECT_EQ(sendMessage(link, frame, 8), -1);  // no link thread any more
  stopInterface(link);                         // and no loop: returns at once
  // That stop found no loop, so it ends a start that follows right away
  // (one its host thread had not begun yet) without running a loop.
  EXPECT_EQ(startInterface(link), 1);
  EXPECT_FALSE(link.interfaceThreadRunning);
}

TEST(InterfaceState, ATxBlockThatCannotBeCreatedLeavesTheRxBlockAlone) {
  // Take the name "Vellorapid_tx" with an object of another kind, so that
  // creating the block fails: a named event on Windows (the mapping and the
  // event share one namespace), a directory where shm_open would put the
  // object on Linux.
  platform::NamedEvent event;
  event.create("Vellorapid_tx");
  const std::filesystem::path shmEntry = "/dev/shm/Vellorapid_tx";
  std::error_code ec;
  struct RemoveDirectory {
    const std::filesystem::path& path;
    bool made;
    ~RemoveDirectory() {
      std::error_code ignored;
      if (made) std::filesystem::remove(path, ignored);
    }
  } removeDirectory{shmEntry, std::filesystem::create_directory(shmEntry, ec)};
  {
    platform::SharedMemory probe;
    if (probe.createOrOpen("Vellorapid_tx", 4096))
      GTEST_SKIP() << "could not take the block name here";
  }

  testing::internal::CaptureStdout();
  std::thread loop([] { EXPECT_EQ(startInterface(link), 1); });
  ASSERT_TRUE(waitFor([] { return link.interfaceThreadRunning.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const bool rxMade = blockExists("Vellorapid_rx");
  stopInterface(link);
  loop.join();
  const std::string out = testing::internal::GetCapturedStdout();
  // No tx block, so no rx block either, and not a word about it.
  EXPECT_FALSE(rxMade);
  EXPECT_EQ(out, "");
}

// The host creates the thread that runs the loop and stops at once, 100
// times, the stop landing before that thread has begun, during its
// start-up or in its first passes: every start returns, and when the stop
// returns the loop has finished (or never ran), so nothing is sent after it.
TEST(InterfaceLifecycle, StopRightAfterStartEndsTheLoopEveryTime) {
  int unfinished = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    auto state = std::make_unique<LinkState>();
    std::atomic<bool> returned{false};
    std::thread loop([&] {
      EXPECT_EQ(startInterface(*state), 1);
      returned = true;
    });
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 41));
    stopInterface(*state);
    if (state->interfaceLoopPresent.load() && !state->interfaceThreadFinished.load()) ++unfinished;
    EXPECT_FALSE(state->interfaceThreadRunning);
    if (!waitFor([&] { return returned.load(); }, std::chrono::seconds(10))) {
      ADD_FAILURE() << "startMMFtoSerial_Thread still running after its stop";
      loop.detach();
      state.release();  // the loop still uses it
      break;
    }
    loop.join();
    EXPECT_EQ(sendMessage(*state, kFrame, 8), -1) << "no link thread may run after the stop";
  }
  EXPECT_EQ(unfinished, 0);
}

// A stop that finds no loop ends a start that begins soon after it (the
// thread that was to run the loop had not begun yet), and only that one:
// the next start runs, and so does a start long after a lone stop.
TEST(InterfaceLifecycle, AStopThatFoundNoLoopEndsOnlyTheStartRightAfterIt) {
  LinkState state;
  stopInterface(state);
  EXPECT_EQ(startInterface(state), 1);  // returns at once: the stop was for it
  EXPECT_FALSE(state.interfaceThreadRunning);

  auto runsALoop = [&state] {
    std::thread loop([&] { startInterface(state); });
    const bool ran =
        waitFor([&] { return state.interfaceThreadRunning.load(); }, std::chrono::seconds(5));
    stopInterface(state);
    loop.join();
    return ran;
  };
  EXPECT_TRUE(runsALoop());

  stopInterface(state);  // finds no loop
  std::this_thread::sleep_for(kOvertakenStartWindow + std::chrono::milliseconds(100));
  EXPECT_TRUE(runsALoop());
}

}  // namespace
}  // namespace vr::link
