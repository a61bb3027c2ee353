// Datagram -> controller frame latency through the whole engine, on a pty:
// this program is the host (it loads the library by name and starts the
// game-source loop and the controller link), the game (it sends X-Plane
// datagrams to 127.0.0.1:4321 at random phases, 5-9 ms apart, each with a
// different flight state) and the motion controller (it owns the pty whose
// slave the link opens as COM7, answers the identification and timestamps
// every FC FC frame). The latency of a datagram is the time from its send to
// the first controller frame whose axes differ from the frame before it.
//
// Simulated hardware, Linux only, as rigsim: it needs a process named
// X-Plane.exe for detection, VELLORAPID_PORT_DIR and the modem-line shim;
// bench/frame_latency.sh provides all three:
//   bench/frame_latency.sh build/linux [seconds [LIBRARY_DIR]]
// With "queued" as its second argument it measures the queue -> pty part
// alone (see main).
// Prints p50 / p90 / p99 / max in ms, and the count of datagrams matched.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/dynamic_library.h"
#include "platform/socket.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/telemetry_encoders.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

double nowMs() {
  return std::chrono::duration<double, std::milli>(SteadyClock::now().time_since_epoch()).count();
}

struct Exports {
  vr::platform::DynamicLibrary lib;
  void (*start)() = nullptr;
  void (*stop)() = nullptr;
  void (*ready)(int) = nullptr;
  int (*install)(int, int, const char*) = nullptr;
  void (*inputLimits)(unsigned, double, double) = nullptr;
  void (*rigLimits)(int, double, double) = nullptr;
  int (*gameId)() = nullptr;
  int (*startLink)() = nullptr;
  void (*stopLink)() = nullptr;
  int (*disableAuto)() = nullptr;
  int (*standardPort)(const char*) = nullptr;
  int (*resume)() = nullptr;
  int (*connected)() = nullptr;
  int (*send)(const unsigned char*, int) = nullptr;

  template <class F>
  bool get(F& f, const char* name) {
    f = reinterpret_cast<F>(lib.symbol(name));
    if (!f) std::fprintf(stderr, "no export %s\n", name);
    return f != nullptr;
  }
  bool load() {
    if (!lib.open(vr::platform::libraryFileName("vellorapid"))) return false;
    return get(start, "startGamesource_Thread") && get(stop, "stopGamesource_Thread") &&
           get(ready, "setMotionsystemready") && get(install, "setcheckFilterstring") &&
           get(inputLimits, "SetInputDofLimitValue") && get(rigLimits, "SetRigDofLimitValue") &&
           get(gameId, "getGameID") && get(startLink, "startMMFtoSerial_Thread") &&
           get(stopLink, "stopMMFtoSerial_Thread") && get(disableAuto, "disableAutoconnect") &&
           get(standardPort, "setStandartPort") && get(resume, "resumeInterface") &&
           get(connected, "isConnected") && get(send, "sendMessagemmf");
  }
};

// The controller's side of the pty: answers the identification request and
// records when each FC FC frame arrived and whether its axes changed.
struct Controller {
  int master = -1;
  std::atomic<bool> run{true};
  std::vector<double> changes;  // arrival times of frames that differ from the one before
  std::atomic<int> frames{0};

  bool open(const std::string& link) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
    termios t{};
    ::tcgetattr(master, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(master, TCSANOW, &t);
    ::unlink(link.c_str());
    if (::symlink(::ptsname(master), link.c_str()) != 0) return false;
    // The USB identity the link accepts (a CH340), as rigsim writes it.
    std::FILE* id = std::fopen((link + ".id").c_str(), "w");
    if (!id) return false;
    std::fputs("USB\\VID_1A86&PID_7523&REV_0254\nUSB\\VID_1A86&PID_7523\n", id);
    std::fclose(id);
    return true;
  }

  void loop() {
    std::vector<std::uint8_t> rx;
    std::uint8_t last[24] = {};
    std::uint8_t buf[4096];
    while (run.load()) {
      pollfd p{master, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) continue;
      const double at = nowMs();
      rx.insert(rx.end(), buf, buf + n);
      std::size_t i = 0;
      while (i + 1 < rx.size()) {
        if (rx[i] == 0xF9 && rx[i + 1] == 0xF9 && i + 8 <= rx.size()) {
          if (rx[i + 2] == 1 && rx[i + 6] == 0x0A && rx[i + 7] == 0x0D) {
            const std::uint8_t reply[8] = {0xF9, 0xF9, 0x01, 0x00, 0x01, 0x00, 0x0A, 0x0D};
            (void)!::write(master, reply, sizeof reply);
          }
          i += 8;
        } else if (rx[i] == 0xFC && rx[i + 1] == 0xFC && i + 36 <= rx.size()) {
          ++frames;
          if (std::memcmp(last, &rx[i + 2], 24) != 0) {
            std::memcpy(last, &rx[i + 2], 24);
            changes.push_back(at);
          }
          i += 36;
        } else if ((rx[i] == 0xF9 || rx[i] == 0xFC) && rx[i] == rx[i + 1]) {
          break;  // incomplete
        } else {
          ++i;
        }
      }
      rx.erase(rx.begin(), rx.begin() + static_cast<long>(i));
    }
  }
};

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 10;
  // "queued": no game and no game-source loop; this program queues the
  // frames itself (sendMessagemmf, as the tick does) at random moments, so
  // the figure is the queue -> pty part alone: how long a queued frame waits
  // for the interface loop.
  const bool queuedOnly = argc > 2 && std::string(argv[2]) == "queued";
  const char* dir = std::getenv("VELLORAPID_PORT_DIR");
  if (!dir) {
    std::fprintf(stderr, "VELLORAPID_PORT_DIR is not set (run bench/frame_latency.sh)\n");
    return 1;
  }
  Controller ctl;
  if (!ctl.open(std::string(dir) + "/COM7")) {
    std::fprintf(stderr, "no pty\n");
    return 1;
  }
  // The instruments (this sender and the controller's reader) ask for the
  // same priority as the engine's loops, so that a busy machine delays what
  // is measured and not the measuring.
  std::thread reader([&] {
    vr::platform::raiseThreadPriority();
    ctl.loop();
  });
  vr::platform::raiseThreadPriority();

  Exports e;
  if (!e.load()) return 1;
  for (int profile = 0; profile < 2; ++profile)
    for (int axis = 0; axis < 23; ++axis) e.install(profile, axis, "VALUE");
  for (unsigned axis = 0; axis < 23; ++axis) e.inputLimits(axis, -1e6, 1e6);
  for (int axis = 0; axis < 6; ++axis) e.rigLimits(axis, -1e6, 1e6);
  e.ready(1);

  (void)vr::platform::socketLibraryStart();
  const vr::platform::SocketHandle s = vr::platform::udpSocket();
  std::uint32_t loopback = 0;
  vr::platform::parseIpv4("127.0.0.1", loopback);
  std::uint8_t frame[36] = {0xFC, 0xFC};
  auto sendState = [&](double t) {
    if (queuedOnly) {
      const float v = static_cast<float>(t);
      std::memcpy(frame + 2, &v, sizeof v);
      (void)e.send(frame, sizeof frame);
      return;
    }
    const auto d = vr::gamesim::xplaneDatagram(vr::gamesim::flightAt(t));
    (void)vr::platform::sendDatagram(s, loopback, 4321, d.data(), static_cast<int>(d.size()));
  };

  if (!queuedOnly) e.start();
  e.disableAuto();
  e.standardPort("COM7");
  std::thread link([&] { e.startLink(); });
  int identified = 0;
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the loop has started
  for (int i = 0; i < 5 && !identified; ++i) {
    identified = e.resume() == 1;
    if (!identified) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Found, connected, faded in: three seconds of datagrams before measuring.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> gap(5.0, 9.0);
  // Two airborne moments of the scripted flight (the climb and the banked
  // turn) in turn, moved on a little each time: every datagram changes the
  // cues, so every one shows as a changed frame.
  int n = 0;
  auto nextT = [&n] {
    ++n;
    return (n % 2 ? 25.0 : 45.0) + n * 1e-3;
  };
  const double warmEnd = nowMs() + 3000;
  while (nowMs() < warmEnd) {
    sendState(nextT());
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(gap(rng) * 1000)));
  }
  std::vector<double> sent;
  const double end = nowMs() + seconds * 1000;
  while (nowMs() < end) {
    sent.push_back(nowMs());
    sendState(nextT());
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int>(gap(rng) * 1000)));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ctl.run.store(false);
  reader.join();
  e.stopLink();
  link.join();
  if (!queuedOnly) e.stop();
  e.ready(0);

  // The first changed frame after each datagram and before the next one.
  std::vector<double> latency;
  std::size_t c = 0;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const double next = i + 1 < sent.size() ? sent[i + 1] : sent[i] + 1e9;
    while (c < ctl.changes.size() && ctl.changes[c] <= sent[i]) ++c;
    if (c < ctl.changes.size() && ctl.changes[c] < next)
      latency.push_back(ctl.changes[c] - sent[i]);
  }
  std::printf("game id %d, identified %d, %d frames, %zu datagrams, %zu matched\n", e.gameId(),
              identified, ctl.frames.load(), sent.size(), latency.size());
  if (latency.empty()) return 1;
  std::printf("%s -> frame: p50 %.2f ms, p90 %.2f ms, p99 %.2f ms, max %.2f ms\n",
              queuedOnly ? "queued" : "datagram", quantile(latency, 0.5), quantile(latency, 0.9),
              quantile(latency, 0.99), quantile(latency, 1.0));
  // The shape: a tick that reads a datagram up to 2 ms after it came, then
  // how long the queued frame waits for the interface loop's write.
  int bins[12] = {};
  for (double l : latency) ++bins[std::min(11, static_cast<int>(l / 0.25))];
  std::printf("per 0.25 ms:");
  for (int b : bins) std::printf(" %d", b);
  std::printf(" (last: 2.75 ms and more)\n");
  return 0;
}
