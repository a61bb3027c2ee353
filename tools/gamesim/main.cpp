// gamesim: plays one of the supported games for the engine.
//
//   gamesim [--game KEY] [--seconds S] [--rate HZ] [--start T] [--loop] [--hold]
//           [--replay FILE.csv] [--bare-names] [--stop-file PATH]
//           [--ready-file PATH] [--quiet]
//   gamesim --copy-as NAME DIR     copy this program to DIR/NAME, print the path
//   gamesim --list                 the games and what each one shows
//
// Detection looks for a game's process by its executable name, so run a
// copy named like the game ("X-Plane.exe"); without --game the game follows
// from that name. The flight simulators fly the scripted flight (taxi,
// take-off, climb, banked turn, landing) to loopback: X-Plane, DCS and
// Condor 2 as UDP datagrams to their ports, MSFS through the SimConnect
// double's shared-memory channel (the double is the SimConnect library the
// engine loads in its own process). The racing games drive the scripted
// lap (straight, braking, a right-hander, a kerb) in their own telemetry:
// datagrams to their port or their shared-memory blocks; --replay drives a
// recording of the host's --record instead. NoLimits 2 serves its
// telemetry server.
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

#include "base/text_file.h"
#include "platform/named_event.h"
#include "platform/process.h"
#include "platform/socket.h"
#include "tests/simconnect_double/sim_channel.h"
#include "tools/gamesim/flight_script.h"
#include "tools/gamesim/game_table.h"
#include "tools/gamesim/lap_script.h"
#include "tools/gamesim/nolimits2_server.h"
#include "tools/gamesim/racing_player.h"
#include "tools/gamesim/recording.h"
#include "tools/gamesim/telemetry_encoders.h"

namespace fs = std::filesystem;
using namespace vr::gamesim;

namespace {

// Filled by main from the command line and then only read by run. An empty string means the option
// was not given.
struct Options {
  std::string game;
  double seconds = -1;  // -1: the flight's, the lap's or the recording's length
  // Frames a second. For a replay without --rate, main replaces this with the recording's own tick
  // rate.
  double rate = 60;
  double start = 0;
  bool loop = false;
  bool hold = false;
  bool bareNames = false;
  bool quiet = false;
  std::string replay;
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
  // Reached only by a value outside the cases above; an empty string keeps the result printable
  // with %s.
  return "";
}

// Decides in run which script is played and how it is sent, and in list what is printed. A new
// flight simulator has to be added here and in sendFlight, or its frames are not sent.
bool isFlight(const GameEntry& g) {
  return g.telemetry == Telemetry::xplane || g.telemetry == Telemetry::dcs ||
         g.telemetry == Telemetry::condor || g.telemetry == Telemetry::msfs;
}

void list() {
  for (const GameEntry& g : gameTable) {
    // An entry may have no executable name; printf must not get a null pointer for %s, so a dash
    // is printed instead.
    std::printf("%-16s game %2d  process %-24s %s", g.key, g.gameId, g.exe ? g.exe : "-",
                telemetryName(g.telemetry));
    // Tested before the plain port because this line names both ports: the one the data goes to
    // and the one the heartbeat comes to.
    if (g.consolePort)
      std::printf(" to port %d after a heartbeat to %d", g.udpPort, g.consolePort);
    else if (g.udpPort)
      std::printf(" to port %d", g.udpPort);
    // A racing game that sends datagrams has no block name, so the first name is tested as well as
    // the racing entry. The second block is optional.
    if (g.racing && g.racing->blocks[0].name) {
      std::printf(" \"%s\"", g.racing->blocks[0].name);
      if (g.racing->blocks[1].name) std::printf(" and \"%s\"", g.racing->blocks[1].name);
    } else if (g.blockName) {
      std::printf(" \"%s\" (%u bytes)", g.blockName, g.blockSize);
    }
    std::printf("%s\n", isFlight(g) ? ": scripted flight"
                        : g.racing  ? ": scripted lap or --replay"
                                    : "");
  }
}

void help() {
  std::printf(
      "usage: gamesim [--game KEY] [--seconds S] [--rate HZ] [--start T] [--loop] [--hold]\n"
      "               [--replay FILE.csv] [--bare-names] [--stop-file PATH]\n"
      "               [--ready-file PATH] [--quiet]\n"
      "       gamesim --copy-as NAME DIR\n"
      "       gamesim --list | --help | --version\n"
      "\n"
      "Plays a game for the engine: flight simulators fly a scripted flight, racing\n"
      "games drive a scripted lap (straight, braking, a right-hander, a kerb) in their\n"
      "own telemetry. Run it under the game's executable name (--copy-as) where\n"
      "detection looks for one; --list shows every game.\n"
      "\n"
      "  --game KEY          the game (default: from this program's file name)\n"
      "  --seconds S         play S seconds (0: until stopped; default: one flight,\n"
      "                      one lap, or the whole recording)\n"
      "  --rate HZ           frames a second (default 60; 500 for --replay)\n"
      "  --start T           start T seconds into the script\n"
      "  --loop              start the flight or the recording over at its end\n"
      "  --hold              play the moment --start over and over\n"
      "  --replay FILE.csv   drive a recording of the host's --record as this game\n"
      "  --bare-names        publish \"Local\\\" blocks and events without the prefix,\n"
      "                      as a Proton game's bridge does on Linux\n"
      "  --stop-file PATH    end when PATH appears\n"
      "  --ready-file PATH   write PATH once the game is in place\n"
      "  --quiet             no progress lines\n"
      "\n"
      "Exit status: 0 done, 1 failure, 2 bad usage.\n");
}

// Bad usage: one line saying why, status 2.
int badUsage(const std::string& reason) {
  // Goes to stderr, which leaves stdout to results such as the path that --copy-as prints. The
  // status is returned so that main can end with a single return statement.
  std::fprintf(stderr, "gamesim: %s (see gamesim --help)\n", reason.c_str());
  return 2;
}

bool parseNumber(const char* text, double& out) {
  char* end = nullptr;
  // strtod stops at the first character it cannot use, so the text is a number only if that is its
  // end: "12x" fails, and so does an empty string. "1e999" and "nan" parse but are not finite. The
  // output is written even on failure, so callers have to test the result first.
  out = std::strtod(text, &end);
  return *text && *end == '\0' && std::isfinite(out);
}

// Relies on the boundaries rising in this order, so each test needs only the upper end of its
// phase. A time exactly on a boundary belongs to the phase that starts there.
const char* phaseAt(double t) {
  if (t < kTaxiEnd) return "taxi";
  if (t < kLiftOff) return "take-off";
  if (t < kTurnStart) return "climb";
  if (t < kTurnEnd) return "banked turn";
  if (t < kTouchDown) return "approach";
  return "landing";
}

// The UDP sender of the flight simulators.
class Udp {
 public:
  // The socket library has to be started before the first socket is made. The system picks a free
  // source port, so the sender does not take one of the ports a game's reader listens on.
  Udp() {
    vr::platform::socketLibraryStart();
    socket_ = vr::platform::udpSocket();
    vr::platform::bindLoopbackEphemeral(socket_);
  }
  // The reverse of the constructor: the socket goes before the library it depends on is released.
  ~Udp() {
    vr::platform::closeSocket(socket_);
    vr::platform::socketLibraryRelease();
  }
  // Reports nothing to the caller. UDP needs no listener, so gamesim can play before the engine
  // opens its port, and a lost frame is followed by the next one.
  void send(int port, const void* bytes, std::size_t n) {
    vr::platform::sendDatagram(socket_, vr::platform::kLoopbackAddress,
                               static_cast<std::uint16_t>(port), bytes, static_cast<int>(n));
  }

 private:
  vr::platform::SocketHandle socket_ = vr::platform::kInvalidSocket;
};

// Encodes one state in the game's format and sends it. The UDP cases use udp without a test, so
// run has to create it for them; it is null for MSFS, which goes through the channel instead.
void sendFlight(const GameEntry& game, const FlightState& s, Udp* udp,
                vr::simdouble::SimHost& sim) {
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
    default: break;
  }
}

// Sets up the one output the game needs, announces it, plays frames until an end condition holds,
// and returns the exit status. The other outputs are constructed but not started. All of them are
// locals, so they last until the return.
int run(const GameEntry& game, const Options& o, const Recording* recording) {
  const bool flight = isFlight(game);
  const bool racing = game.telemetry == Telemetry::udpBytes || game.telemetry == Telemetry::block;
  // A recording takes the place of the lap, so its length is asked for first. A game that is
  // neither flown nor driven gets the lap's length as its default playing time.
  const double scriptEnd = recording ? recordingLength(*recording) : flight ? kFlightEnd : kLapEnd;
  // A given --seconds wins, even 0, which means no limit. Otherwise --hold and --loop run without
  // limit, and the rest play what is left of the script: a lap with --start 20 plays 25 - 20 = 5
  // s. A start at or past the end gives 0.001 rather than 0, because 0 would play on without end.
  const double seconds =
      o.seconds >= 0 ? o.seconds : (o.hold || o.loop ? 0 : std::max(scriptEnd - o.start, 0.001));

  // Held by pointer because its constructor already opens a socket. The three below open nothing
  // here until create or start is called.
  std::unique_ptr<Udp> udp;
  vr::simdouble::SimHost sim;
  RacingPlayer player;
  NoLimits2Server nl2;

  if (flight && game.telemetry != Telemetry::msfs) udp = std::make_unique<Udp>();
  if (game.telemetry == Telemetry::msfs) {
    if (!sim.create()) {
      std::fprintf(stderr, "gamesim: cannot create the SimConnect channel block\n");
      return 1;
    }
    // The two events go out ahead of the ready file and of the first flight data.
    sim.publish(vr::simdouble::eventRecord(4));  // SimStart
    sim.publish(vr::simdouble::eventRecord(3));  // Sim
  }
  if (racing) {
    std::string error;
    // Comes before the ready file, so that a failure here ends the program with the reason and
    // without announcing the game.
    if (!player.start(game, o.bareNames, error)) {
      std::fprintf(stderr, "gamesim: %s\n", error.c_str());
      return 1;
    }
  }
  // The server is started only for its own game; for the others the left side is false and start
  // is not called.
  if (game.telemetry == Telemetry::nolimits2 && !nl2.start()) {
    std::fprintf(stderr, "gamesim: cannot listen on 127.0.0.1:15151\n");
    return 1;
  }
  // A failed setup has already returned, so the file never appears for it. The temporary stream
  // closes at the end of the statement. GameSimProcess polls for this path every 10 ms, up to 500
  // times.
  if (!o.readyFile.empty()) std::ofstream(o.readyFile) << "ready\n";
  if (!o.quiet) {
    std::printf("gamesim: %s (game %d) as %s, %s%s\n", game.key, game.gameId,
                game.exe ? game.exe : "any process", telemetryName(game.telemetry),
                recording ? ", replaying a recording" : "");
    // Output to a pipe or file is buffered, so without the flush a reader would see the line late.
    std::fflush(stdout);
  }

  using clock = std::chrono::steady_clock;
  const auto begin = clock::now();
  // Keeps the division below valid whatever the options hold.
  const double rate = o.rate > 0 ? o.rate : 60;
  const auto period = std::chrono::duration<double>(1.0 / rate);
  auto next = begin;
  // One second before the start, so that the first frame already prints a progress line.
  double lastReport = -1;
  for (;;) {
    // Taken from the clock and not from a count of frames: when frames come late the script skips
    // ahead and keeps real time.
    const double elapsed = std::chrono::duration<double>(clock::now() - begin).count();
    if (seconds > 0 && elapsed >= seconds) break;
    // Looked for once a frame, so the reaction takes up to one period: about 17 ms at 60 Hz, but 2
    // s at --rate 0.5.
    if (!o.stopFile.empty() && fs::exists(o.stopFile)) break;
    // With --hold the script time stands still while elapsed goes on, so --seconds and the
    // progress lines still work.
    double t = o.hold ? o.start : o.start + elapsed;
    // Flights and recordings have an end, so their time is folded or stopped there: in a 2 s
    // recording t = 5.5 becomes 1.5 with --loop and 2 without. The scripted lap needs neither,
    // since lapAt repeats by itself. The test for a length above 0 keeps fmod from dividing by
    // zero.
    if (flight || recording) {
      if (o.loop && scriptEnd > 0)
        t = std::fmod(t, scriptEnd);
      else if (t > scriptEnd)
        t = scriptEnd;  // parked at the end
    }
    if (flight) {
      // One state feeds both the telemetry and the progress line, so the two always agree.
      const FlightState s = flightAt(t);
      sendFlight(game, s, udp.get(), sim);
      if (!o.quiet && elapsed - lastReport >= 1.0) {
        lastReport = elapsed;
        std::printf("t=%5.1f %-11s pitch %6.2f roll %6.2f heading %6.1f speed %5.1f %s\n", t,
                    phaseAt(t), s.pitchDeg, s.rollDeg, s.headingDeg, s.speed,
                    s.onGround ? "on ground" : "airborne");
        std::fflush(stdout);
      }
    } else if (racing) {
      // A lap goes on into the next one (the heading keeps turning).
      const vr::base::GameData c = recording ? recording->rows[rowAt(*recording, t)] : lapAt(t);
      player.frame(c, recording == nullptr);
      if (!o.quiet && elapsed - lastReport >= 1.0) {
        lastReport = elapsed;
        using namespace vr::base;
        std::printf(
            "t=%5.1f %-8s speed %5.1f lateral %6.2f longitudinal %6.2f vertical %6.2f "
            "m/s2 roll %5.2f pitch %5.2f heading %5.1f\n",
            t, recording ? "replay" : lapPhaseAt(t), c.values[longitu_speed],
            c.values[lateral_accel], c.values[longitu_accel], c.values[vertica_accel],
            c.values[roll_position], c.values[pitch_position], c.values[yaw_position]);
        std::fflush(stdout);
      }
    }
    // Advances from the previous deadline and not from now, so the work done in a frame does not
    // add up to a drift. After a stall the deadlines already lie in the past, and frames follow
    // without sleeping until they catch up. For a game with no frames to send, the loop only waits
    // for an end condition.
    next += std::chrono::duration_cast<clock::duration>(period);
    std::this_thread::sleep_until(next);
  }
  // Both ways out of the loop pass here, so running out of time and the stop file both send the
  // quit. A killed process does not.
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
  // This call sets ec anew, so only its own outcome is tested below; a directory that could not be
  // made shows up as a failed copy. An existing copy is overwritten, so running the command again
  // refreshes it.
  fs::copy_file(vr::platform::selfExecutablePath(), target, fs::copy_options::overwrite_existing,
                ec);
  if (ec) {
    std::fprintf(stderr, "gamesim: cannot copy to %s: %s\n", target.string().c_str(),
                 ec.message().c_str());
    return 1;
  }
  // The path is the only output on stdout, so a script can capture it and start the copy.
  std::printf("%s\n", target.string().c_str());
  return 0;
}

}  // namespace

// Reads the options, finds the game, loads a recording if one is named, and hands over to run. Bad
// usage returns 2 and a file that cannot be used returns 1, both before anything is published.
int main(int argc, char** argv) {
  Options o;
  // The value alone cannot tell a typed --rate 60 from the default, and a replay changes the rate
  // only when none was given.
  bool rateGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    // Maps an option to the field it sets, or to null, so that one branch below checks and stores
    // the value for all three numbers. The text options work the same way.
    double* number = a == "--seconds" ? &o.seconds
                     : a == "--rate"  ? &o.rate
                     : a == "--start" ? &o.start
                                      : nullptr;
    std::string* text = a == "--game"         ? &o.game
                        : a == "--replay"     ? &o.replay
                        : a == "--stop-file"  ? &o.stopFile
                        : a == "--ready-file" ? &o.readyFile
                                              : nullptr;
    // This and the next three options act as soon as they are met: what follows them is not looked
    // at, but a mistake before them has already been reported.
    if (a == "--help" || a == "-h") {
      help();
      return 0;
    } else if (a == "--version") {
      std::printf("gamesim %s\n", VR_VERSION);
      return 0;
    } else if (a == "--list") {
      list();
      return 0;
    } else if (a == "--copy-as") {
      // Both values have to exist: "--copy-as NAME" alone has argc 3 with i = 1, and 1 + 2 >= 3
      // refuses it.
      if (i + 2 >= argc) return badUsage("--copy-as needs a NAME and a DIR");
      return copyAs(argv[i + 1], argv[i + 2]);
    } else if (number) {
      if (!more) return badUsage(a + " needs a number");
      // The increment consumes the value, so argv[i] in the message is the refused text and the
      // loop goes on after it. The sign is tested only once the parse has succeeded.
      if (!parseNumber(argv[++i], *number) || *number < 0)
        return badUsage(a + " needs a number of 0 or more, not \"" + argv[i] + "\"");
      if (number == &o.rate) rateGiven = true;
    } else if (text) {
      if (!more) return badUsage(a + " needs a value");
      *text = argv[++i];
    } else if (a == "--loop") {
      o.loop = true;
    } else if (a == "--hold") {
      o.hold = true;
    } else if (a == "--bare-names") {
      o.bareNames = true;
    } else if (a == "--quiet") {
      o.quiet = true;
    } else {
      return badUsage("unknown option \"" + a + "\"");
    }
  }
  // 0 passes the shared check because it is valid for --seconds and --start; a frame rate of 0 has
  // no period, so it is refused here.
  if (rateGiven && o.rate <= 0) return badUsage("--rate must be above 0");
  // Used twice: as the game's key when --game is missing, and for the note about detection below.
  const std::string self = fs::path(vr::platform::selfExecutablePath()).filename().string();
  if (o.game.empty()) o.game = self;
  const GameEntry* game = findGame(o.game);
  if (!game) return badUsage("unknown game \"" + o.game + "\"; --list shows them");

  // Lives in main for as long as run plays, since run only gets a pointer to it.
  Recording recording;
  if (!o.replay.empty()) {
    if (!game->racing)
      return badUsage(std::string("--replay drives racing games only, not ") + game->key);
    // Done before the file is opened for reading, so that one over the limit is refused without
    // being parsed. An empty string means no objection.
    if (const std::string why = vr::base::checkTextFile(o.replay, vr::base::kRecordingMaxBytes,
                                                        "what --record writes in a day");
        !why.empty()) {
      std::fprintf(stderr, "gamesim: %s\n", why.c_str());
      return 1;
    }
    // Binary mode hands the bytes over unchanged; text mode on Windows would translate line ends.
    std::ifstream in(o.replay, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "gamesim: cannot read %s\n", o.replay.c_str());
      return 1;
    }
    std::string error;
    if (!readRecording(in, recording, error)) {
      std::fprintf(stderr, "gamesim: %s: %s\n", o.replay.c_str(), error.c_str());
      return 1;
    }
    // A tick is 0.002 s, so this gives 500 frames a second. At 60 about seven of every eight rows
    // would be skipped.
    if (!rateGiven) o.rate = 1 / kRecordingTickSeconds;  // every recorded tick
  }
  // Only a note, since the telemetry works under any name and just the detection depends on it.
  // Games without an executable name have nothing to compare.
  if (game->exe && self != game->exe && !o.quiet)
    std::fprintf(stderr,
                 "gamesim: note: detection looks for a process \"%s\"; this one is \"%s\"\n",
                 game->exe, self.c_str());
  // A null pointer tells run to play the script.
  return run(*game, o, o.replay.empty() ? nullptr : &recording);
}
