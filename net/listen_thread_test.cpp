#include "net/listen_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <system_error>
#include <thread>

#include "link/interface_loop.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "platform/folders.h"
#include "platform/socket.h"
#include "platform/testing/wait_for.h"
#include "platform/thread.h"

namespace fs = std::filesystem;

namespace vr::net {
namespace {

using link::Message;
using platform::testing::waitFor;
using namespace std::chrono_literals;

// The link the tests drive; the threads and the waits reach it.
link::LinkState link;

std::string readFrom(const fs::path& file, std::uintmax_t from) {
  std::ifstream in(file, std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uintmax_t sizeOf(const fs::path& file) {
  std::error_code ec;
  const auto n = fs::file_size(file, ec);
  return ec ? 0 : n;
}

// The shared log every default ErrorLog (the receiver's, the exports') writes.
fs::path defaultLog() { return fs::path(base::ErrorLog::logFolder()) / "errorlog.txt"; }

// One datagram from 127.0.0.1 to the listen port. Winsock counts start-ups:
// the test's own sockets hold one of their own.
void sendToListener(std::uint16_t port, const Message& bytes) {
  ASSERT_EQ(platform::socketLibraryStart(), 0);
  struct Release {
    ~Release() { platform::socketLibraryRelease(); }
  } release;
  const auto s = platform::udpSocket();
  ASSERT_NE(s, platform::kInvalidSocket);
  ASSERT_TRUE(platform::bindLoopbackEphemeral(s));
  ASSERT_EQ(platform::sendDatagram(s, platform::kLoopbackAddress, port, bytes.data(),
                                   static_cast<int>(bytes.size())),
            static_cast<int>(bytes.size()));
  platform::closeSocket(s);
}

std::vector<Message> drain(link::MessageQueue& q) {
  std::vector<Message> out;
  Message m;
  while (q.takeFront(m)) out.push_back(m);
  return out;
}

void resetLink() {
  link.networkPeerActive = false;
  link.controllerAnswering = false;
  link.listenThreadRunning = false;
  link.listenThreadFinished = false;
  link.networkRxQueue.clear();
  link.networkTxQueue.clear();
  link.controllerTxQueue.clear();
}

const Message kShort = {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x88, 0x11};  // checked
const Message kShortStored = {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x0A, 0x0D};

// Runs on the file's fresh state, so it comes first: the default
// port, the thread started as the export starts it, and the real 8 s silence.
TEST(ListenThreadExport, DefaultPortAndEightSecondsOfSilenceDropThePeer) {
  ASSERT_EQ(link.listenPort.load(), 53241);
  resetLink();
  const auto logStart = sizeOf(defaultLog());
  startListenThread(link);
  ASSERT_TRUE(waitFor(
      [&] {
        return readFrom(defaultLog(), logStart).find("Port 53241 opened successfully.") !=
               std::string::npos;
      },
      5s))
      << readFrom(defaultLog(), logStart);
  EXPECT_TRUE(link.listenThreadRunning);
  EXPECT_TRUE(link.networkStarted);
  EXPECT_TRUE(link.interfaceActive);

  const auto sentAt = std::chrono::steady_clock::now();  // the frame is accepted after this
  sendToListener(53241, kShort);
  ASSERT_TRUE(waitFor([] { return link.networkPeerActive.load(); }));
  ASSERT_TRUE(link.controllerTxQueue.pushIfBelow(Message{1, 2, 3}, 150));
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message{4, 5, 6}, 150));
  std::this_thread::sleep_for(6s);
  EXPECT_TRUE(link.networkPeerActive) << "dropped before 8 s of silence";
  EXPECT_EQ(link.networkTxQueue.size(), 1u);
  ASSERT_TRUE(waitFor([] { return !link.networkPeerActive.load(); }));
  EXPECT_GE(std::chrono::steady_clock::now() - sentAt, 8s);
  EXPECT_TRUE(link.controllerTxQueue.empty());
  EXPECT_TRUE(link.networkTxQueue.empty());
  EXPECT_EQ(drain(link.networkRxQueue), std::vector<Message>{kShortStored});

  // stopMMFtoSerial_Thread with no interface loop returns at once; the
  // thread sees the cleared flag within a pass.
  link::stopInterface(link);
  ASSERT_TRUE(waitFor([] { return link.listenThreadFinished.load(); }));
  EXPECT_FALSE(link.listenThreadRunning);
  ASSERT_TRUE(waitFor(
      [&] { return readFrom(defaultLog(), logStart).find("] Port closed.") != std::string::npos; },
      2s));
  // In this order; other tests' receivers may write their own lines between.
  const std::string log = readFrom(defaultLog(), logStart);
  std::size_t at = 0;
  for (const char* line : {"] Udp listen thread: starting\r\n", "] Opening port: 53241\r\n",
                           "] Port 53241 opened successfully.\r\n",
                           "] Udp listen thread: port opened starting main routine\r\n",
                           "] Udp listen thread: closing\r\n", "] Port closed.\r\n"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
}

// The host stops right after starting, 100 times, the stop landing before
// the thread's set-up has raised the run flag or during its first passes:
// no stop is lost, and each returns only once the thread has ended.
TEST(ListenThreadExport, StopRightAfterStartEndsTheThread) {
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    resetLink();
    startListenThread(link);
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 37));
    link::stopInterface(link);
    EXPECT_EQ(link.networkThreadsAlive.load(), 0);
    EXPECT_TRUE(link.listenThreadFinished);
    EXPECT_FALSE(link.listenThreadRunning);
  }
}

TEST(ListenThreadExport, FailedThreadCreationRaisesResourceUnavailable) {
  platform::failThreadCreationForTest(true);
  try {
    startListenThread(link);
    ADD_FAILURE() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::make_error_code(std::errc::resource_unavailable_try_again));
  }
  platform::failThreadCreationForTest(false);
}

// A listen loop on a thread of the test's own, with a log in its own folder
// and a short peer silence; stopped and joined after each test.
class ListenLoop : public ::testing::Test {
 protected:
  static constexpr std::uint16_t kPort = 53291;

  void SetUp() override {
    ASSERT_EQ(platform::socketLibraryStart(), 0);  // for the test's own sockets
    resetLink();
    std::string docs;
    ASSERT_TRUE(platform::documentsFolder(docs));
    documents =
        (fs::path(docs) /
         ("listen_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
            .string();
    fs::remove_all(documents);
    fs::create_directories(documents);
    threadLog = fs::path(base::ErrorLog::logFolder(documents)) / "errorlog.txt";
    defaultLogStart = sizeOf(defaultLog());
  }
  void start(std::uint16_t port, std::chrono::nanoseconds silence = 400ms) {
    setUDPport(link, port);
    thread = std::thread([this, silence] {
      base::ErrorLog log(documents);
      listenLoop(link, log, link.networkStopCount.load(), silence);
    });
    ASSERT_TRUE(waitFor(
        [&] {
          return readFrom(threadLog, 0).find("port opened starting main routine") !=
                 std::string::npos;
        },
        5s));
  }
  void TearDown() override {
    link.listenThreadRunning = false;
    if (thread.joinable()) thread.join();
    EXPECT_TRUE(link.listenThreadFinished);
    fs::remove_all(documents);
    resetLink();
    platform::socketLibraryRelease();
  }
  std::string defaultLogTail() const { return readFrom(defaultLog(), defaultLogStart); }

  std::string documents;
  fs::path threadLog;
  std::uintmax_t defaultLogStart = 0;
  std::thread thread;
};

TEST_F(ListenLoop, SetPortIsLoggedAndFramesOfADatagramReachTheQueue) {
  start(kPort);
  EXPECT_NE(defaultLogTail().find("] UDP Controller Thread : Set UdpPort : 53291\r\n"),
            std::string::npos);
  EXPECT_NE(defaultLogTail().find("] Port 53291 opened successfully."), std::string::npos);
  // Two frames and a stray byte in one datagram.
  Message d = {0x00};
  d.insert(d.end(), kShort.begin(), kShort.end());
  const Message fe = {0xFE, 0xFE, 0x01, 0x00,
                      0x42, 0xFF, 0xFF};  // wrong check: dropped byte by byte
  d.insert(d.end(), fe.begin(), fe.end());
  Message v = {0xF9, 0xF9, 0x02, 0x00, 0x1C, 0x03, 0x0A, 0x0D};
  d.insert(d.end(), v.begin(), v.end());
  sendToListener(kPort, d);
  ASSERT_TRUE(waitFor([] { return link.networkRxQueue.size() == 2; }));
  EXPECT_TRUE(link.networkPeerActive);
  EXPECT_EQ(drain(link.networkRxQueue), (std::vector<Message>{kShortStored, v}));
}

TEST_F(ListenLoop, GarbageAndFramesSplitOverDatagramsChangeNothing) {
  start(kPort);
  sendToListener(kPort, Message{0x01, 0x02, 0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x88, 0x12});
  sendToListener(kPort, Message(kShort.begin(), kShort.begin() + 4));
  sendToListener(kPort, Message(kShort.begin() + 4, kShort.end()));
  std::this_thread::sleep_for(300ms);  // well over the 2 ms pass per datagram
  EXPECT_FALSE(link.networkPeerActive);
  EXPECT_TRUE(link.networkRxQueue.empty());
  // The listener was reading all along: a whole frame now lands alone.
  sendToListener(kPort, kShort);
  ASSERT_TRUE(waitFor([] { return link.networkPeerActive.load(); }));
  EXPECT_EQ(drain(link.networkRxQueue), std::vector<Message>{kShortStored});
}

TEST_F(ListenLoop, ChunksInSeparateDatagramsAreReassembled) {
  start(kPort);
  Message whole(506);
  whole[0] = whole[1] = 0xFA;
  for (std::size_t i = 4; i < 504; ++i) whole[i] = static_cast<std::uint8_t>(i);
  // A 600-byte long message sent as chunks 1 then 0, each in its own datagram.
  Message data(600);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 3);
  std::vector<Message> chunks;
  link::FrameSender rec{
      [&](std::span<const std::uint8_t> b) { chunks.emplace_back(b.begin(), b.end()); }, 9};
  Message msg = {0xFA, 0xFA, 0, 0};
  msg.insert(msg.end(), data.begin(), data.end());
  msg.push_back(0x0A);
  msg.push_back(0x0D);
  ASSERT_TRUE(link::sendFrame(rec, msg));
  ASSERT_EQ(chunks.size(), 2u);
  sendToListener(kPort, chunks[1]);
  sendToListener(kPort, chunks[0]);
  ASSERT_TRUE(waitFor([] { return link.networkRxQueue.size() == 1; }));
  Message expected = {0xFA, 0xFA, 600 & 0xFF, 600 >> 8};
  expected.insert(expected.end(), data.begin(), data.end());
  expected.push_back(0x0A);
  expected.push_back(0x0D);
  EXPECT_EQ(drain(link.networkRxQueue), std::vector<Message>{expected});
}

TEST_F(ListenLoop, SilentPeerIsDroppedWithBothSendQueues) {
  start(kPort, 400ms);
  sendToListener(kPort, kShort);
  ASSERT_TRUE(waitFor([] { return link.networkPeerActive.load(); }));
  ASSERT_TRUE(link.controllerTxQueue.pushIfBelow(Message{1, 2, 3}, 150));
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message{4, 5, 6}, 150));
  ASSERT_TRUE(waitFor([] { return !link.networkPeerActive.load(); }));
  EXPECT_TRUE(link.controllerTxQueue.empty());
  EXPECT_TRUE(link.networkTxQueue.empty());
  // Without a peer nothing more is cleared: the host's messages wait.
  ASSERT_TRUE(link.networkTxQueue.pushIfBelow(Message{7, 8, 9}, 150));
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(link.networkTxQueue.size(), 1u);
  // A frame brings the peer back.
  sendToListener(kPort, kShort);
  ASSERT_TRUE(waitFor([] { return link.networkPeerActive.load(); }));
}

TEST_F(ListenLoop, DatagramsWaitWhileTheSerialControllerAnswers) {
  link.controllerAnswering = true;
  start(kPort);
  sendToListener(kPort, kShort);
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(link.networkPeerActive);
  EXPECT_TRUE(link.networkRxQueue.empty());
  link.controllerAnswering = false;
  ASSERT_TRUE(waitFor([] { return link.networkPeerActive.load(); }));
  EXPECT_EQ(drain(link.networkRxQueue), std::vector<Message>{kShortStored});
}

TEST_F(ListenLoop, PortHeldByAnotherProgramLeavesTheThreadDeaf) {
  constexpr std::uint16_t kHeld = 53292;
  const auto holder = platform::udpSocket();
  ASSERT_TRUE(platform::bindAnyInterface(holder, kHeld));
  start(kHeld);
  EXPECT_NE(defaultLogTail().find("[ERROR] ["), std::string::npos);
  EXPECT_NE(defaultLogTail().find("] Binding socket failed with error: "), std::string::npos);
  sendToListener(kHeld, kShort);
  std::this_thread::sleep_for(300ms);
  EXPECT_FALSE(link.networkPeerActive);
  EXPECT_TRUE(link.listenThreadRunning) << "the thread runs on without data";
  platform::closeSocket(holder);
}

TEST_F(ListenLoop, StopFromTheInterfaceExportEndsTheLoop) {
  start(kPort);
  link::stopInterface(link);
  thread.join();
  EXPECT_TRUE(link.listenThreadFinished);
  EXPECT_FALSE(link.listenThreadRunning);
  const std::string log = readFrom(threadLog, 0);
  EXPECT_NE(log.find("] Udp listen thread: closing\r\n"), std::string::npos);
  EXPECT_NE(defaultLogTail().find("] Port closed.\r\n"), std::string::npos);
  // The port is free again.
  const auto s = platform::udpSocket();
  EXPECT_TRUE(platform::bindAnyInterface(s, kPort));
  platform::closeSocket(s);
}

}  // namespace
}  // namespace vr::net
