// The network exports as a C host calls them: they log, and a thread the
// system refuses to create never throws out of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/error_log.h"
#include "include/vellorapid.h"
#include "link/link_state.h"
#include "platform/folders.h"
#include "platform/thread.h"

namespace fs = std::filesystem;

namespace {

fs::path logFile() { return fs::path(vr::base::ErrorLog::logFolder()) / "errorlog.txt"; }

// An error, such as no log file yet, gives 0, so the later read covers the whole file.
std::uintmax_t logSize() {
  std::error_code ec;
  const auto n = fs::file_size(logFile(), ec);
  return ec ? 0 : n;
}

// Binary mode keeps byte offsets exact and leaves the \r\n that the tests search for.
std::string logFrom(std::uintmax_t from) {
  std::ifstream in(logFile(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(NetExports, RefusedThreadsAreLoggedNotThrown) {
  const auto before = logSize();
  // Set by hand so that the last check can tell a cleared flag from one that was never set.
  vr::link::processLinkState().listenThreadFinished = true;  // left by an earlier network thread
  // Stays on for both starts and has to be switched off again before other tests create threads.
  // startNetworkThread answers a refusal by taking back its thread count and throwing
  // std::system_error, which must reach the host only as a log line.
  vr::platform::failThreadCreationForTest(true);
  startUPDListenThread();
  startUPDMulticastSenderThread();
  vr::platform::failThreadCreationForTest(false);
  const std::string log = logFrom(before);
  EXPECT_NE(log.find("[ERROR] ["), std::string::npos);
  EXPECT_NE(
      log.find("] Unable to create the UDP listen thread: resource temporarily unavailable\r\n"),
      std::string::npos)
      << log;
  EXPECT_NE(
      log.find(
          "] Unable to create the multicast sender thread: resource temporarily unavailable\r\n"),
      std::string::npos)
      << log;
  // Only beginNetworkSide, run on the new thread, raises this flag, so a refused start leaves it
  // down.
  EXPECT_FALSE(vr::link::processLinkState().listenThreadRunning);
  // The flag is cleared before the thread is created, so this holds even though neither start
  // succeeded.
  EXPECT_FALSE(vr::link::processLinkState().listenThreadFinished)
      << "a start clears the stale finished flag";
}

TEST(NetExports, PortAndAddressSettersLog) {
  // One offset taken before the three calls is enough, as each expected line is searched for
  // anywhere in the text they add.
  const auto before = logSize();
  setUDPport(5000);
  setMulticastAddr("239.1.2.3");
  setMulticastAddr(nullptr);
  const std::string log = logFrom(before);
  EXPECT_NE(log.find("] UDP Controller Thread : Set UdpPort : 5000\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("] UDP Controller Thread: Validated multicast IP address. using Multicast "
                     "address: 232.11.12.14 and Port: 51324\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(
      log.find("] UDP Controller Thread: Failed to validate multicast IP address. Using default "
               "Multicast address: 232.11.12.14 and Port: 51324\r\n"),
      std::string::npos)
      << log;
}

}  // namespace
