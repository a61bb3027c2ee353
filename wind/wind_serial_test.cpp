// WindSerial on a real serial port: fan_peer plays the fan controller on a
// pty (with_fan_peer.sh starts it) and logs every byte it receives and the
// line settings it was given. Natively the port is a link in the port
// directory, under Wine a COM port registered to that link.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "wind/wind_serial.h"
#include "platform/serial_port.h"
#include "platform/testing/wait_for.h"
#include "wind/wind_output.h"

namespace {

using namespace std::chrono_literals;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

const std::string kPort = env("VR_FAN_PORT");
const std::string kDir = env("VR_FANPEER_DIR");

struct Received {
  int byte;
  long long ms;
};

std::vector<Received> received() {
  std::ifstream in(kDir + "/fanlog-" + kPort);
  std::vector<Received> out;
  std::string hex;
  long long ms;
  while (in >> hex >> ms) out.push_back({std::stoi(hex, nullptr, 16), ms});
  return out;
}

// The peer's log once it holds at least `count` bytes (at most 5 s).
std::vector<Received> receivedAtLeast(std::size_t count) {
  std::vector<Received> got;
  vr::platform::testing::waitFor(
      [&] {
        got = received();
        return got.size() >= count;
      },
      5s);
  return got;
}

// The log once it has stopped growing: the zero a previous stop wrote may
// still be on its way through the peer.
std::size_t settled() {
  std::size_t n = received().size();
  for (int i = 0; i < 100; ++i) {
    std::this_thread::sleep_for(30ms);
    const std::size_t now = received().size();
    if (now == n) break;
    n = now;
  }
  return n;
}

std::string line() {
  std::ifstream in(kDir + "/fanline-" + kPort);
  std::string text;
  std::getline(in, text);
  return text;
}

// The line settings once they contain `expected` (at most 3 s).
std::string waitForLine(const std::string& expected) {
  std::string got;
  vr::platform::testing::waitFor(
      [&] {
        got = line();
        return got.find(expected) != std::string::npos;
      },
      3s);
  return got;
}

std::vector<int> bytesFrom(const std::vector<Received>& r, std::size_t first) {
  std::vector<int> out;
  for (std::size_t i = first; i < r.size(); ++i) out.push_back(r[i].byte);
  return out;
}

class WindPort : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(kPort.empty()) << "run through with_fan_peer.sh";
    ASSERT_TRUE(vr::platform::SerialPort::dosDeviceExists(kPort));
    before = settled();
  }
  void TearDown() override { wind.stop(); }
  WindSerial wind;
  std::size_t before = 0;  // bytes the peer had logged when the test began
};

TEST_F(WindPort, UnknownNameFailsAndClearsTheInitialisation) {
  EXPECT_TRUE(wind.init(kPort, 9600, "8N1", 20));
  EXPECT_TRUE(wind.isInit());
  EXPECT_FALSE(wind.init("VRNOFANPORT", 9600, "8N1", 20));
  EXPECT_FALSE(wind.isInit());
  wind.start();
  EXPECT_FALSE(wind.isRunning());
  EXPECT_TRUE(received().empty());
}

TEST_F(WindPort, StartSendsAZeroThenOneBufferedBytePerInterval) {
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 40));
  wind.start();
  ASSERT_TRUE(wind.isRunning());
  EXPECT_NE(waitForLine("baud=9600 bits=8 parity=N stop=1").find("baud=9600"), std::string::npos);
  wind.updateBuffer({1, 2, 3, 4, 5});
  const auto got = receivedAtLeast(before + 6);
  EXPECT_EQ(bytesFrom(got, before), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  // One byte per turn of the sending thread, 40 ms apart; three intervals
  // is a bound no scheduler delay can undercut.
  ASSERT_GE(got.size(), before + 6);
  EXPECT_GE(got[before + 5].ms - got[before + 1].ms, 3 * 40);
}

// A pty forces 8 data bits without parity whatever it is given, so of the
// frame format only the stop bits show at the far end; the baud rate too.
TEST_F(WindPort, FormatIsAcceptedInEitherCaseAndSetsTheStopBits) {
  struct Case {
    const char* format;
    const char* shown;
  };
  for (const Case& c : {Case{"7E2", "baud=19200 bits=8 parity=N stop=2"},
                        Case{"8o1", "baud=19200 bits=8 parity=N stop=1"},
                        Case{"8n2", "baud=19200 bits=8 parity=N stop=2"}}) {
    ASSERT_TRUE(wind.init(kPort, 19200, c.format, 15));
    wind.start();
    EXPECT_TRUE(wind.isRunning()) << c.format;
    EXPECT_EQ(waitForLine(c.shown), c.shown) << c.format;
    wind.stop();
  }
}

TEST_F(WindPort, BadFormatsNeverStartAndWriteNothing) {
  for (const char* format : {"8N1 ", "8X1", "8N3", "81", ""}) {
    ASSERT_TRUE(wind.init(kPort, 9600, format, 15));  // init does not look at the format
    wind.start();
    EXPECT_FALSE(wind.isRunning()) << '"' << format << '"';
  }
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(received().size(), before);
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// The fan port vanishes for a while (an unplugged adapter): three starts
// fail, and the fourth does not even try, although the port is back by
// then. init resets the count.
TEST_F(WindPort, AfterThreeFailedStartsTheFourthDoesNotTry) {
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 15));
  const std::string gone = kDir + "/fanpeer-gone-" + kPort;
  {
    const std::string tmp = kDir + "/fanpeer-tmp-" + kPort;
    std::ofstream(tmp) << "vanish 600\n";
    ASSERT_EQ(std::rename(tmp.c_str(), (kDir + "/fanpeer-cmd-" + kPort).c_str()), 0);
  }
  for (int i = 0; i < 300 && !exists(gone); ++i) std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(exists(gone));
  for (int i = 0; i < 3; ++i) {
    wind.start();
    EXPECT_FALSE(wind.isRunning());
  }
  for (int i = 0; i < 300 && exists(gone); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(exists(gone));
  wind.start();
  EXPECT_FALSE(wind.isRunning());
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 15));
  wind.start();
  EXPECT_TRUE(wind.isRunning());
}

TEST_F(WindPort, PauseSendsAZeroAndHoldsBytesUntilUnpaused) {
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 15));
  wind.start();
  ASSERT_TRUE(wind.isRunning());
  wind.updateBuffer({200});
  const std::size_t n = receivedAtLeast(before + 2).size();  // the start's zero, then 200
  const auto seen = received();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().byte, 200);
  wind.pause();
  auto got = receivedAtLeast(n + 1);
  ASSERT_EQ(got.size(), n + 1);
  EXPECT_EQ(got.back().byte, 0);
  wind.updateBuffer({7, 7, 7});  // taken by the sending thread, not written
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(received().size(), n + 1);
  wind.unpause();
  wind.updateBuffer({9});
  got = receivedAtLeast(n + 2);
  ASSERT_EQ(got.size(), n + 2);
  EXPECT_EQ(got.back().byte, 9);
}

TEST_F(WindPort, StopEndsWithAZeroFreesThePortAndMayStartAgainAtOnce) {
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 5));
  wind.start();
  ASSERT_TRUE(wind.isRunning());
  std::vector<unsigned char> many(200, 0x55);
  wind.updateBuffer(many);
  std::this_thread::sleep_for(30ms);
  wind.stop();
  EXPECT_FALSE(wind.isRunning());
  std::this_thread::sleep_for(50ms);
  const auto got = received();
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().byte, 0);  // the last byte the fans get
  {
    vr::platform::SerialPort other;
    EXPECT_TRUE(other.openDevice(kPort));  // closed by stop
  }
  wind.start();  // stop reset the failed-start count; init still holds
  EXPECT_TRUE(wind.isRunning());
}

// Start and stop 100 times on one thread, then 100 times racing each other
// from two threads (as the game-source thread starts the output while a
// host thread stops it): every stop ends the sending thread it finds, a
// last stop leaves nothing running, and the last byte the fans get is the
// stop's zero.
TEST_F(WindPort, StopRightAfterStartEndsTheSendingThreadEveryTime) {
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 1));
  const std::vector<unsigned char> speed(4, 0x55);
  int leftRunning = 0;
  for (int round = 0; round < 100; ++round) {
    wind.start();
    wind.updateBuffer(speed);
    wind.stop();
    if (wind.isRunning()) ++leftRunning;
  }
  EXPECT_EQ(leftRunning, 0);
  for (int round = 0; round < 100; ++round) {
    std::atomic<bool> go{false};
    std::thread starter([&] {
      while (!go) std::this_thread::yield();
      wind.start();
      wind.updateBuffer(speed);
    });
    std::thread stopper([&] {
      while (!go) std::this_thread::yield();
      if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 13));
      wind.stop();
    });
    go = true;
    starter.join();
    stopper.join();
    wind.stop();
    if (wind.isRunning()) ++leftRunning;
  }
  EXPECT_EQ(leftRunning, 0);
  const std::size_t n = settled();
  const auto got = received();
  ASSERT_GT(n, before);
  EXPECT_EQ(got.back().byte, 0);
  vr::platform::SerialPort other;
  EXPECT_TRUE(other.openDevice(kPort));  // the port is free again
}

TEST_F(WindPort, TheTicksWindValueStartsTheOutputThenReplacesTheBuffer) {
  using vr::wind::updateWindOutput;
  ASSERT_TRUE(wind.init(kPort, 9600, "8N1", 10));
  updateWindOutput(wind, 50.0, false);  // axis switched off: nothing
  EXPECT_FALSE(wind.isRunning());
  updateWindOutput(wind, 50.0, true);  // starts; this tick's byte is not queued
  ASSERT_TRUE(wind.isRunning());
  auto got = receivedAtLeast(before + 1);
  EXPECT_EQ(bytesFrom(got, before), (std::vector<int>{0}));
  wind.pause();
  for (int i = 0; i < 20; ++i) updateWindOutput(wind, 50.0, true);  // ends the pause
  got = receivedAtLeast(before + 3);
  ASSERT_GE(got.size(), before + 3);
  EXPECT_EQ(got[before + 1].byte, 0);  // the pause
  EXPECT_EQ(got[before + 2].byte, 127);
  // every tick replaces the buffer: no backlog builds up
  for (int i = 0; i < 200; ++i) updateWindOutput(wind, 100.0, true);
  std::this_thread::sleep_for(100ms);
  const std::size_t afterBurst = received().size();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(received().size(), afterBurst);
  EXPECT_EQ(received().back().byte, 255);
}

}  // namespace
