// gamesim: plays one of the 18 supported games for the engine.
//
//   gamesim [--game KEY] [--seconds S] [--rate HZ] [--start T] [--loop]
//           [--stop-file PATH] [--ready-file PATH] [--quiet]
//   gamesim --copy-as NAME DIR     copy this program to DIR/NAME, print the path
//   gamesim --list                 the games and what each one shows
//
// Detection looks for a game's process by its executable name, so run a
// copy named like the game ("X-Plane.exe"); without --game the game follows
// from that name. The flight simulators fly the scripted flight (taxi,
// take-off, climb, banked turn, landing) to loopback: X-Plane, DCS and
// Condor 2 as UDP datagrams to their ports, MSFS through the SimConnect
// double's shared-memory channel (the double is the SimConnect library the
// engine loads in its own process). The other games publish what their
// detection step looks for: a UDP stream, a shared-memory block, or the
// NoLimits 2 telemetry server.
//
// --ready-file is written once everything the game shows is in place, so a
// test never probes a half-started game. It ends after --seconds (0:
// never), when --stop-file appears, or when killed; a normal end removes
// its blocks. MSFS ends with a quit record.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/shared_memory.h"
#include "platform/socket.h"
#include "tests/simconnect_double/sim_channel.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/nolimits2_server.h"
#include "tools/gamesim/telemetry_encoders.h"

namespace fs = std::filesystem;
using namespace vr::gamesim;

namespace {

struct Options {
  std::string game;
  double seconds = -1;  // -1: the flight's length, or 60 s for the others
  double rate = 60;
  double start = 0;
  bool loop = false;
  bool quiet = false;
  std::string stopFile;
  std::string readyFile;
};

const char* telemetryName(Telemetry t) {
  switch (t) {
    case Telemetry::xplane: return "X-Plane DATA datagrams";
    case Telemetry::dcs: return "DCS text datagrams";
    case Telemetry::condor: return "Condor 2 key=value datagrams";
    case Telemetry::msfs: return "SimConnect double channel";
    case Telemetry::udpBytes: return "UDP datagrams";
    case Telemetry::block: return "shared-memory block";
    case Telemetry::nolimits2: return "TCP server 127.0.0.1:15151";
  }
  return "";
}

void list() {
  for (const GameEntry& g : gameTable) {
    std::printf("%-16s game %2d  process %-24s %s", g.key, g.gameId, g.exe ? g.exe : "-",
                telemetryName(g.telemetry));
    if (g.udpPort) std::printf(" to port %d", g.udpPort);
    if (g.blockName) std::printf(" \"%s\" (%u bytes)", g.blockName, g.blockSize);
    std::printf("\n");
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: gamesim [--game KEY] [--seconds S] [--rate HZ] [--start T] [--loop]\n"
               "               [--stop-file PATH] [--ready-file PATH] [--quiet]\n"
               "       gamesim --copy-as NAME DIR\n"
               "       gamesim --list\n");
  return 2;
}

const char* phaseAt(double t) {
  if (t < kTaxiEnd) return "taxi";
  if (t < kLiftOff) return "take-off";
  if (t < kTurnStart) return "climb";
  if (t < kTurnEnd) return "banked turn";
  if (t < kTouchDown) return "approach";
  return "landing";
}

// The UDP sender of the flight simulators and the racing streams.
class Udp {
 public:
  Udp() {
    vr::platform::socketLibraryStart();
    socket_ = vr::platform::udpSocket();
    vr::platform::bindLoopbackEphemeral(socket_);
  }
  ~Udp() {
    vr::platform::closeSocket(socket_);
    vr::platform::socketLibraryRelease();
  }
  void send(int port, const void* bytes, std::size_t n) {
    vr::platform::sendDatagram(socket_, vr::platform::kLoopbackAddress,
                               static_cast<std::uint16_t>(port), bytes, static_cast<int>(n));
  }

 private:
  vr::platform::SocketHandle socket_ = vr::platform::kInvalidSocket;
};

int run(const GameEntry& game, const Options& o) {
  const bool flight = game.telemetry == Telemetry::xplane || game.telemetry == Telemetry::dcs ||
                      game.telemetry == Telemetry::condor || game.telemetry == Telemetry::msfs;
  const double seconds = o.seconds >= 0 ? o.seconds : (flight ? kFlightEnd - o.start : 60);

  std::unique_ptr<Udp> udp;
  vr::simdouble::SimHost sim;
  vr::platform::SharedMemory block;
  vr::platform::NamedEvent event;
  NoLimits2Server nl2;

  switch (game.telemetry) {
    case Telemetry::xplane:
    case Telemetry::dcs:
    case Telemetry::condor:
    case Telemetry::udpBytes:
      udp = std::make_unique<Udp>();
      break;
    case Telemetry::msfs:
      if (!sim.create()) {
        std::fprintf(stderr, "gamesim: cannot create the SimConnect channel block\n");
        return 1;
      }
      sim.publish(vr::simdouble::eventRecord(4));  // SimStart
      sim.publish(vr::simdouble::eventRecord(3));  // Sim
      break;
    case Telemetry::block: {
      if (!block.createOrOpen(game.blockName, game.blockSize) ||
          !block.mapView(game.blockSize, true)) {
        std::fprintf(stderr, "gamesim: cannot create block \"%s\"\n", game.blockName);
        return 1;
      }
      if (game.statusOffset >= 0)
        std::memcpy(static_cast<char*>(block.view()) + game.statusOffset, &game.statusValue, 4);
      if (game.eventName && !event.create(game.eventName))
        std::fprintf(stderr, "gamesim: cannot create event \"%s\"\n", game.eventName);
      break;
    }
    case Telemetry::nolimits2:
      if (!nl2.start()) {
        std::fprintf(stderr, "gamesim: cannot listen on 127.0.0.1:15151\n");
        return 1;
      }
      break;
  }
  if (!o.readyFile.empty()) std::ofstream(o.readyFile) << "ready\n";
  if (!o.quiet) {
    std::printf("gamesim: %s (game %d) as %s, %s\n", game.key, game.gameId,
                game.exe ? game.exe : "any process", telemetryName(game.telemetry));
    std::fflush(stdout);
  }

  using clock = std::chrono::steady_clock;
  const auto begin = clock::now();
  const auto period = std::chrono::duration<double>(1.0 / (o.rate > 0 ? o.rate : 60));
  auto next = begin;
  double lastReport = -1;
  const std::vector<std::uint8_t> racingBytes(264, 0);
  for (;;) {
    const double elapsed = std::chrono::duration<double>(clock::now() - begin).count();
    if (seconds > 0 && elapsed >= seconds) break;
    if (!o.stopFile.empty() && fs::exists(o.stopFile)) break;
    double t = o.start + elapsed;
    if (o.loop) t = std::fmod(t, kFlightEnd);
    else if (t > kFlightEnd) t = kFlightEnd;  // parked after the rollout
    const FlightState s = flightAt(t);
    switch (game.telemetry) {
      case Telemetry::xplane: {
        const auto d = xplaneDatagram(s);
        udp->send(game.udpPort, d.data(), d.size());
        break;
      }
      case Telemetry::dcs: {
        const auto d = dcsDatagram(s);
        udp->send(game.udpPort, d.data(), d.size());
        break;
      }
      case Telemetry::condor: {
        const auto d = condorDatagram(s);
        udp->send(game.udpPort, d.data(), d.size());
        break;
      }
      case Telemetry::msfs:
        sim.publish(vr::simdouble::objectDataRecord(0, simConnectState(s)));
        break;
      case Telemetry::udpBytes:
        udp->send(game.udpPort, racingBytes.data(), racingBytes.size());
        break;
      case Telemetry::block:
      case Telemetry::nolimits2:
        break;
    }
    if (!o.quiet && flight && elapsed - lastReport >= 1.0) {
      lastReport = elapsed;
      std::printf("t=%5.1f %-11s pitch %6.2f roll %6.2f heading %6.1f speed %5.1f %s\n", t,
                  phaseAt(t), s.pitchDeg, s.rollDeg, s.headingDeg, s.speed,
                  s.onGround ? "on ground" : "airborne");
      std::fflush(stdout);
    }
    next += std::chrono::duration_cast<clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
  if (game.telemetry == Telemetry::msfs) {
    sim.publish(vr::simdouble::quitRecord());
    // Give the engine's next ticks the quit before the block goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (!o.quiet) std::printf("gamesim: %s stopped\n", game.key);
  return 0;
}

int copyAs(const std::string& name, const std::string& dir) {
  std::error_code ec;
  const fs::path target = fs::path(dir) / name;
  fs::create_directories(dir, ec);
  fs::copy_file(vr::platform::selfExecutablePath(), target, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    std::fprintf(stderr, "gamesim: cannot copy to %s: %s\n", target.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  std::printf("%s\n", target.string().c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--list") {
      list();
      return 0;
    } else if (a == "--copy-as" && i + 2 < argc) {
      return copyAs(argv[i + 1], argv[i + 2]);
    } else if (a == "--game" && more) {
      o.game = argv[++i];
    } else if (a == "--seconds" && more) {
      o.seconds = std::atof(argv[++i]);
    } else if (a == "--rate" && more) {
      o.rate = std::atof(argv[++i]);
    } else if (a == "--start" && more) {
      o.start = std::atof(argv[++i]);
    } else if (a == "--stop-file" && more) {
      o.stopFile = argv[++i];
    } else if (a == "--ready-file" && more) {
      o.readyFile = argv[++i];
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      return usage();
    }
  }
  if (o.game.empty()) {
    o.game = fs::path(vr::platform::selfExecutablePath()).filename().string();
  }
  const GameEntry* game = findGame(o.game);
  if (!game) {
    std::fprintf(stderr, "gamesim: unknown game \"%s\" (see --list)\n", o.game.c_str());
    return usage();
  }
  const std::string self = fs::path(vr::platform::selfExecutablePath()).filename().string();
  if (game->exe && self != game->exe && !o.quiet)
    std::fprintf(stderr, "gamesim: note: detection looks for a process \"%s\"; this one is \"%s\"\n",
                 game->exe, self.c_str());
  return run(*game, o);
}
