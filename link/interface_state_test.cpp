// The interface loop's exports without a controller, in a process of their
// own: start values, the steering flags, setStandartPort, an idle run and
// stops with and without a loop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>

#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_flags.h"
#include "link/message_queues.h"
#include "link/port_discovery.h"
#include "link/serial_port.h"
#include "platform/named_event.h"
#include "platform/shared_memory.h"

namespace vr::link {
namespace {

bool waitFor(bool (*done)(), int ms = 3000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

bool blockExists(const char* name) {
  platform::SharedMemory m;
  return m.openExisting(name, false);
}

// Declared first: gtest runs the tests of a file in order, and these are
// the values at load.
TEST(InterfaceState, StartValuesBeforeAnyRun) {
  EXPECT_EQ(isInterfaceRunning(), 1);  // interfaceActive starts true
  EXPECT_FALSE(interfaceThreadRunning);
  EXPECT_FALSE(interfaceThreadFinished);
  EXPECT_FALSE(autoconnectEnabled);
  EXPECT_EQ(standardPortNumber.load(), 0);
  EXPECT_EQ(autoRepeatCount.load(), 0);
  EXPECT_EQ(serialFrameSender.nextMessageNumber, 1);
  EXPECT_FALSE(linkPort.isOpen());
  // Nothing has been timed yet.
  EXPECT_EQ(getOutputTimeFrame(), 0.0);
  // No loop: a stop must return at once (a hang here ends in the time-out).
  listenThreadRunning = true;
  stopInterface();
  EXPECT_FALSE(listenThreadRunning);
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
    EXPECT_EQ(setStandartPort(c.text), c.result) << (c.text ? c.text : "(null)");
    EXPECT_EQ(standardPortNumber.load(), c.port) << (c.text ? c.text : "(null)");
  }
  EXPECT_EQ(comPortName(-3), "COM-3");
}

TEST(InterfaceState, ConnectingTheNeverSetStandardPortFindsNoDevice) {
  standardPortNumber = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(connectStandardPort(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail vid..");
  EXPECT_FALSE(linkPort.isOpen());
}

TEST(InterfaceState, PauseAndResumeSteerTheActiveFlag) {
  EXPECT_EQ(enableAutoconnect(), 1);
  EXPECT_TRUE(autoconnectEnabled);
  EXPECT_EQ(pauseInterface(), 1);
  EXPECT_EQ(isInterfaceRunning(), 0);
  // With autoconnect on the loop's scan connects: resume returns at once.
  EXPECT_EQ(resumeInterface(), 1);
  EXPECT_EQ(isInterfaceRunning(), 1);

  EXPECT_EQ(disableAutoconnect(), 1);
  EXPECT_FALSE(autoconnectEnabled);
  // No controller on the standard port: three attempts, 500 ms apart.
  standardPortNumber = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(resumeInterface(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "fail vid..fail vid..fail vid..");
  EXPECT_EQ(isInterfaceRunning(), 1);
}

TEST(InterfaceState, AnIdleRunHoldsTheLinkBlocksAndStopsOnRequest) {
  EXPECT_FALSE(blockExists("Vellorapid_tx"));
  pauseInterface();  // a new run sets interfaceActive again
  std::thread loop([] { EXPECT_EQ(startInterface(), 1); });
  ASSERT_TRUE(waitFor([] { return interfaceThreadRunning.load(); }));
  EXPECT_EQ(isInterfaceRunning(), 1);
  EXPECT_TRUE(blockExists("Vellorapid_tx"));
  EXPECT_TRUE(blockExists("Vellorapid_rx"));

  // No peer yet: the message waits on both send queues, and stays there
  // after the run, for the next one.
  const std::uint8_t frame[8] = {0xF9, 0xF9, 0x05, 0x00, 0x00, 0x00, 0x0A, 0x0D};
  EXPECT_EQ(sendMessage(frame, 8), 1);
  EXPECT_EQ(controllerTxQueue.size(), 1u);

  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // a few idle passes
  EXPECT_FALSE(controllerAnswering);
  stopInterface();
  EXPECT_TRUE(interfaceThreadFinished);
  loop.join();
  EXPECT_FALSE(interfaceThreadRunning);
  EXPECT_FALSE(blockExists("Vellorapid_tx"));
  EXPECT_EQ(controllerTxQueue.size(), 1u);
  EXPECT_EQ(sendMessage(frame, 8), -1);  // no link thread any more
  stopInterface();                       // and no loop: returns at once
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
    if (probe.createOrOpen("Vellorapid_tx", 4096)) GTEST_SKIP() << "could not take the block name here";
  }

  testing::internal::CaptureStdout();
  std::thread loop([] { EXPECT_EQ(startInterface(), 1); });
  ASSERT_TRUE(waitFor([] { return interfaceThreadRunning.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const bool rxMade = blockExists("Vellorapid_rx");
  stopInterface();
  loop.join();
  const std::string out = testing::internal::GetCapturedStdout();
  // No tx block, so no rx block either, and not a word about it.
  EXPECT_FALSE(rxMade);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace vr::link
