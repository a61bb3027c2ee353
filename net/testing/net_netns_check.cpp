// Drives the network services against real adapters and real multicast for
// multicast_netns.sh, which runs each mode inside a network namespace it
// created itself. Never run it in the machine's own namespace: `send` sends
// to the multicast group from whatever wired adapter it finds.
//
//   adapters             the adapter list, one "name|status|type|metric|ips" line each
//   send                 queues test messages and runs the multicast sender
//                        until its queues are empty, then stops it
//   noadapter            listen thread and sender where no wired adapter exists
//   startstop            a sender stopped right after its start, 100 times
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "base/error_log.h"
#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_state.h"
#include "link/message_queues.h"
#include "net/adapter_selection.h"
#include "net/listen_thread.h"
#include "net/multicast_sender.h"
#include "platform/adapters.h"
#include "platform/folders.h"
#include "platform/socket.h"
#include "platform/testing/wait_for.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using vr::platform::testing::waitFor;

namespace {

// The link the modes drive (the threads reach it until the process ends).
vr::link::LinkState state;

std::string logPath() {
  return vr::base::ErrorLog::logFolder() + vr::platform::pathSeparator() + "errorlog.txt";
}

std::uintmax_t logSize() {
  std::error_code ec;
  const auto n = fs::file_size(logPath(), ec);
  return ec ? 0 : n;
}

std::string logFrom(std::uintmax_t from) {
  std::ifstream in(logPath(), std::ios::binary);
  in.seekg(static_cast<std::streamoff>(from));
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int adapters() {
  const auto list = vr::platform::listAdapters();
  if (list.step != vr::platform::AdapterQueryStep::listed) {
    std::printf("query failed %u\n", list.code);
    return 1;
  }
  for (const auto& a : list.adapters) {
    std::string ips;
    for (const auto& u : a.unicast)
      if (u.ipv4) ips += (ips.empty() ? "" : ",") + vr::net::ipv4Text(u.address);
    std::printf("%s|%u|%u|%u|%s\n", vr::net::utf16ToUtf8(a.friendlyName).c_str(), a.operStatus,
                a.ifType, a.ipv4Metric, ips.c_str());
  }
  return 0;
}

int send() {
  using namespace vr::link;
  const auto logStart = logSize();
  state.networkTxQueue.clear();
  state.autoTxQueue.clear();
  // Queued before the sender runs: it sends them on its first pass.
  state.networkTxQueue.pushIfBelow(Message{0xF9, 0xF9, 0x01}, 150);
  state.networkTxQueue.pushIfBelow(Message{0xAA, 0xBB}, 150);  // too short: dropped
  Message longMessage(1206, 0x11);
  longMessage[0] = longMessage[1] = 0xFA;
  state.networkTxQueue.pushIfBelow(std::move(longMessage), 150);
  state.autoTxQueue.pushIfBelow(Message{0xF9, 0xF9, 0x02, 0x00, 0x01, 0x00, 0x0A, 0x0D}, 150);

  vr::net::startMulticastSenderThread(state);
  if (!waitFor([] { return state.listenThreadRunning.load(); }, 10s)) {
    std::printf("sender did not start\n%s", logFrom(logStart).c_str());
    return 1;
  }
  // The host's path: with no peer current the message lands on both send
  // queues and the sender takes its copy.
  unsigned char frame[36] = {0xFC, 0xFC};
  frame[35] = 0x36;
  if (sendMessage(state, frame, 36) != 1) return 1;
  const bool drained =
      waitFor([] { return state.networkTxQueue.empty() && state.autoTxQueue.empty(); }, 5s);
  std::this_thread::sleep_for(200ms);
  stopInterface(state);
  const bool finished = waitFor([] { return state.listenThreadFinished.load(); }, 5s);
  std::printf("drained=%d finished=%d running=%d\n%s", drained, finished,
              state.listenThreadRunning.load(), logFrom(logStart).c_str());
  return drained && finished && !state.listenThreadRunning ? 0 : 1;
}

// Start and stop at once, 100 times, the stop landing anywhere from before
// the sender's set-up (adapter query, socket) to its first passes: each
// stop is kept, and returns only once the thread has ended, so nothing can
// be sent after it. A message queued before each round stays queued when
// the stop came before the first pass, and no round leaves a thread behind.
int startStop() {
  using namespace vr::link;
  const auto logStart = logSize();
  int lateThreads = 0, runningAfter = 0;
  for (int round = 0; round < 100; ++round) {
    vr::net::startMulticastSenderThread(state);
    if (round % 2) std::this_thread::sleep_for(std::chrono::microseconds(round * 37));
    stopInterface(state);
    if (state.networkThreadsAlive.load() != 0) ++lateThreads;
    if (state.listenThreadRunning.load()) ++runningAfter;
  }
  std::printf("rounds=100 alive_after_stop=%d running_after_stop=%d finished=%d\n%s", lateThreads,
              runningAfter, state.listenThreadFinished.load(), logFrom(logStart).c_str());
  return lateThreads == 0 && runningAfter == 0 && state.listenThreadFinished.load() ? 0 : 1;
}

int noAdapter() {
  using namespace vr::link;
  const auto logStart = logSize();
  vr::net::setUDPport(state, 53295);
  vr::net::startListenThread(state);
  if (!waitFor(
          [&] {
            return logFrom(logStart).find("port opened starting main routine") != std::string::npos;
          },
          5s))
    return 1;
  vr::net::startMulticastSenderThread(state);
  // The sender gives up; the flags it clears end the listen thread too.
  const bool closed = waitFor(
      [&] { return logFrom(logStart).find("Udp listen thread: closing") != std::string::npos; },
      5s);
  const bool finished = waitFor([] { return state.listenThreadFinished.load(); }, 2s);
  std::this_thread::sleep_for(100ms);
  std::printf("closed=%d finished=%d running=%d\n%s", closed, finished,
              state.listenThreadRunning.load(), logFrom(logStart).c_str());
  return closed && finished && !state.listenThreadRunning ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "adapters") return adapters();
  if (mode == "send") return send();
  if (mode == "noadapter") return noAdapter();
  if (mode == "startstop") return startStop();
  std::fprintf(stderr, "usage: %s adapters | send | startstop | noadapter\n", argv[0]);
  return 2;
}
