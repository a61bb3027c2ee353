// rigsim: a motion controller on the far end of a pty.
//
//   rigsim --dir DIR --port COM7[:option,...] [--port ...] [--quiet]
//   rigsim --help | --version
//
// For each port it opens a pty and points the link DIR/COMn at its slave;
// the link opens it as COMn (natively through VELLORAPID_PORT_DIR=DIR, under
// Wine through a Ports registry entry to that link). Options per port:
//   id=VID_1A86&PID_7523   writes DIR/COMn.id (the port's USB identity natively)
//   reply=1|2|none         identification reply value (default 1)
//   crc                    reply with its check value instead of 0A 0D
//   delay=MS               answer each request MS after it arrived
//   garbage=N              N stray bytes before each reply
//   stale=N                N stray bytes waiting in the pty before anyone opens it
//   stall=MS               on SIGUSR1, stop reading for MS (default 3000)
//   vanish=MS              on SIGUSR2, drop the port for MS (default 1000)
// While it does not read, the port's line state /dev/shm/vr_pty_line_N (N
// the pty's number) holds 1, else 0: the modem-line shim answers the link's
// query of its unsent bytes from it, as a USB adapter's driver counts what
// a device that stopped reading has not taken.
// DIR/reply-COMn, if present, is read again on every identification request
// and holds the same reply options, so a test can change the controller
// between scans. (Not "COMn.something": Windows takes such a name for the
// device itself, so a test under Wine could not write it.)
//
// It checks the CRC-16/ARC of every frame the link seals, accepts the
// identification request (0A 0D in its check position) and raw auto messages
// (anything up to 0A 0D that starts no frame), decodes FC FC controller
// frames, and answers FE FE command frames whose payload is a text:
//   report            FE FE frame "requests=.. sealed=.. bad=.. unsealed=..
//                     fc=.. auto=.. stray=.. chunks=.. last_auto=.." and the
//                     last controller frame: "sway=.. ... pitch=.. belt=.. wind=.."
//   reset             zero the counts
//   vanish MS         close the pty, MS later open a new one at the same link
//   version MAJ MIN   send the version report F9 F9 02 00 MIN MAJ
//   chunked N         send N data bytes as FA FA chunks of 500
//   split             send the report in two writes 20 ms apart
//   garbage N         send N stray bytes
//   frame f8|fb       send a sealed F8 F8 (38 bytes) or FB FB (78 bytes) frame
// Ends on SIGTERM/SIGINT, or when the process that started it has gone (a
// test runner killed on a time-out leaves no rigsim behind); it writes
// DIR/rigsim.ready with its pid when the ports are up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t stopRequested = 0;
bool quiet = false;

std::uint16_t crc16(const std::uint8_t* p, std::size_t n) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int b = 0; b < 8; ++b)
      crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                      : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

void putCrc(std::vector<std::uint8_t>& f) {
  const std::uint16_t c = crc16(f.data(), f.size() - 2);
  f[f.size() - 2] = static_cast<std::uint8_t>(c & 0xFF);
  f[f.size() - 1] = static_cast<std::uint8_t>(c >> 8);
}

bool crcOk(const std::uint8_t* f, std::size_t n) {
  const std::uint16_t c = crc16(f, n - 2);
  return f[n - 2] == (c & 0xFF) && f[n - 1] == (c >> 8);
}

std::int64_t nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct ReplyOptions {
  int value = 1;  // 0: no answer
  bool crc = false;
  int delayMs = 0;
  int garbage = 0;
};

void applyOption(ReplyOptions& o, const std::string& opt) {
  if (opt == "reply=none")
    o.value = 0;
  else if (opt.rfind("reply=", 0) == 0)
    o.value = std::atoi(opt.c_str() + 6);
  else if (opt == "crc" || opt == "crc=1")
    o.crc = true;
  else if (opt == "crc=0")
    o.crc = false;
  else if (opt.rfind("delay=", 0) == 0)
    o.delayMs = std::atoi(opt.c_str() + 6);
  else if (opt.rfind("garbage=", 0) == 0)
    o.garbage = std::atoi(opt.c_str() + 8);
}

struct Pending {
  std::int64_t due;
  std::vector<std::uint8_t> bytes;
};

struct Port {
  std::string name, dir, id;
  ReplyOptions reply;
  int stale = 0;
  int master = -1;
  int slaveKeep = -1;  // keeps the master from seeing a hang-up between users
  std::int64_t reappearAt = -1;
  int stallMs = 3000, vanishMs = 1000;
  std::int64_t readsAgainAt = -1;  // not reading until then
  std::string lineState;           // /dev/shm/vr_pty_line_N of the current pty
  std::vector<std::uint8_t> rx;
  std::vector<Pending> out;
  unsigned requests = 0, sealed = 0, bad = 0, unsealed = 0, fc = 0, autos = 0, stray = 0,
           chunks = 0;
  std::string lastAuto;
  float lastAxes[6] = {};
  std::uint32_t lastBelt = 0, lastWind = 0;
  std::uint16_t chunkMessage = 1;

  std::string link() const { return dir + "/" + name; }
  std::string controlFile() const { return dir + "/reply-" + name; }
};

volatile sig_atomic_t stallRequested = 0, vanishRequested = 0;

void log(const Port& p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void log(const Port& p, const char* fmt, ...) {
  if (quiet) return;
  std::printf("rigsim %s: ", p.name.c_str());
  va_list a;
  va_start(a, fmt);
  std::vprintf(fmt, a);
  va_end(a);
  std::printf("\n");
  std::fflush(stdout);
}

bool openPty(Port& p) {
  p.master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return false;
  const char* slave = ptsname(p.master);
  if (!slave) return false;
  termios t{};
  tcgetattr(p.master, &t);
  cfmakeraw(&t);
  tcsetattr(p.master, TCSANOW, &t);
  p.slaveKeep = ::open(slave, O_RDWR | O_NOCTTY | O_NONBLOCK);
  // Re-point the link atomically so an opener never sees it missing.
  const std::string tmp = p.link() + ".tmp";
  ::unlink(tmp.c_str());
  if (::symlink(slave, tmp.c_str()) != 0 || ::rename(tmp.c_str(), p.link().c_str()) != 0)
    return false;
  if (p.stale > 0) {
    std::vector<std::uint8_t> junk(static_cast<std::size_t>(p.stale), 0x5A);
    (void)!::write(p.master, junk.data(), junk.size());
  }
  p.rx.clear();
  const char* number = std::strrchr(slave, '/');
  p.lineState = std::string("/dev/shm/vr_pty_line_") + (number ? number + 1 : slave);
  std::ofstream(p.lineState) << "0\n";
  p.readsAgainAt = -1;
  log(p, "up on %s", slave);
  return true;
}

void setReading(Port& p, bool reading) {
  if (!p.lineState.empty()) std::ofstream(p.lineState) << (reading ? "0\n" : "1\n");
}

void closePty(Port& p) {
  if (!p.lineState.empty()) ::unlink(p.lineState.c_str());
  p.lineState.clear();
  if (p.master >= 0) ::close(p.master);
  if (p.slaveKeep >= 0) ::close(p.slaveKeep);
  p.master = p.slaveKeep = -1;
  p.out.clear();
}

void send(Port& p, std::vector<std::uint8_t> bytes, int delayMs = 0) {
  p.out.push_back({nowMs() + delayMs, std::move(bytes)});
}

std::vector<std::uint8_t> textFrame(const std::string& text) {
  std::vector<std::uint8_t> f(text.size() + 6);
  f[0] = f[1] = 0xFE;
  f[2] = static_cast<std::uint8_t>(text.size() & 0xFF);
  f[3] = static_cast<std::uint8_t>(text.size() >> 8);
  std::memcpy(f.data() + 4, text.data(), text.size());
  putCrc(f);
  return f;
}

std::string report(const Port& p) {
  char b[1024];
  std::snprintf(
      b, sizeof b,
      "requests=%u sealed=%u bad=%u unsealed=%u fc=%u auto=%u stray=%u chunks=%u last_auto=%s "
      "sway=%.4f surge=%.4f heave=%.4f yaw=%.4f roll=%.4f pitch=%.4f belt=%u wind=%u",
      p.requests, p.sealed, p.bad, p.unsealed, p.fc, p.autos, p.stray, p.chunks,
      p.lastAuto.substr(0, 200).c_str(), p.lastAxes[0], p.lastAxes[1], p.lastAxes[2], p.lastAxes[3],
      p.lastAxes[4], p.lastAxes[5], p.lastBelt, p.lastWind);
  return b;
}

void answerIdentification(Port& p) {
  ++p.requests;
  ReplyOptions o = p.reply;
  std::ifstream ctl(p.controlFile());
  for (std::string opt; ctl >> opt;) applyOption(o, opt);
  if (o.value == 0) return;
  std::vector<std::uint8_t> r(static_cast<std::size_t>(o.garbage), 0x33);
  std::vector<std::uint8_t> f = {0xF9, 0xF9, 0x01, 0x00, static_cast<std::uint8_t>(o.value),
                                 0x00, 0x0A, 0x0D};
  if (o.crc) putCrc(f);
  r.insert(r.end(), f.begin(), f.end());
  send(p, std::move(r), o.delayMs);
}

void command(Port& p, const std::string& text) {
  std::istringstream in(text);
  std::string word;
  in >> word;
  log(p, "command '%s'", text.c_str());
  if (word == "report") {
    send(p, textFrame(report(p)));
  } else if (word == "reset") {
    p.requests = p.sealed = p.bad = p.unsealed = p.fc = p.autos = p.stray = p.chunks = 0;
    p.lastAuto.clear();
  } else if (word == "vanish") {
    int ms = 300;
    in >> ms;
    closePty(p);
    p.reappearAt = nowMs() + ms;
    log(p, "vanished for %d ms", ms);
  } else if (word == "version") {
    int major = 0, minor = 0;
    in >> major >> minor;
    std::vector<std::uint8_t> f = {
        0xF9, 0xF9, 0x02, 0x00, static_cast<std::uint8_t>(minor), static_cast<std::uint8_t>(major),
        0,    0};
    putCrc(f);
    send(p, f);
  } else if (word == "garbage") {
    int n = 0;
    in >> n;
    send(p, std::vector<std::uint8_t>(static_cast<std::size_t>(n), 0x77));
  } else if (word == "frame") {
    std::string kind;
    in >> kind;
    const std::size_t n = kind == "fb" ? 78 : 38;
    std::vector<std::uint8_t> f(n);
    f[0] = f[1] = kind == "fb" ? 0xFB : 0xF8;
    for (std::size_t k = 2; k + 2 < n; ++k) f[k] = static_cast<std::uint8_t>(0x20 + k);
    putCrc(f);
    send(p, f);
  } else if (word == "split") {
    auto f = textFrame(report(p));
    const std::size_t half = f.size() / 2;
    send(p, std::vector<std::uint8_t>(f.begin(), f.begin() + static_cast<long>(half)));
    send(p, std::vector<std::uint8_t>(f.begin() + static_cast<long>(half), f.end()), 20);
  } else if (word == "chunked") {
    std::size_t n = 0;
    in >> n;
    const std::uint16_t count = static_cast<std::uint16_t>((n + 499) / 500);
    const std::uint16_t m = p.chunkMessage++;
    for (std::uint16_t i = 0; i < count; ++i) {
      const std::size_t d = std::min<std::size_t>(n - 500u * i, 500);
      std::vector<std::uint8_t> c = {0xFA,
                                     0xFA,
                                     static_cast<std::uint8_t>((d + 8) & 0xFF),
                                     static_cast<std::uint8_t>((d + 8) >> 8),
                                     0x00,
                                     0xF1,
                                     static_cast<std::uint8_t>(m & 0xFF),
                                     static_cast<std::uint8_t>(m >> 8),
                                     static_cast<std::uint8_t>(i & 0xFF),
                                     static_cast<std::uint8_t>(i >> 8),
                                     static_cast<std::uint8_t>(count & 0xFF),
                                     static_cast<std::uint8_t>(count >> 8)};
      for (std::size_t k = 0; k < d; ++k)
        c.push_back(static_cast<std::uint8_t>((500u * i + k) & 0xFF));
      c.push_back(0);
      c.push_back(0);
      putCrc(c);
      send(p, std::move(c));
    }
  } else if (word.rfind("reply=", 0) == 0 || word == "crc" || word.rfind("delay=", 0) == 0) {
    applyOption(p.reply, word);
    for (std::string opt; in >> opt;) applyOption(p.reply, opt);
  }
}

float readFloat(const std::uint8_t* b) {
  float f;
  std::memcpy(&f, b, 4);
  return f;
}

std::uint32_t readBe32(const std::uint8_t* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         b[3];
}

// Length of the frame at the front, 0 when the front starts no frame, or
// SIZE_MAX while a frame is still incomplete.
std::size_t frameLength(const std::vector<std::uint8_t>& rx) {
  if (rx.size() < 2 || rx[0] != rx[1]) return 0;
  switch (rx[0]) {
    case 0xF9: return 8;
    case 0xF8: return 38;
    case 0xFB: return 78;
    case 0xFC: return 36;
    case 0xFE:
    case 0xFA:
      if (rx.size() < 4) return SIZE_MAX;
      return static_cast<std::size_t>(rx[2] | (rx[3] << 8)) + 6;
    default: return 0;
  }
}

bool isHeaderAt(const std::vector<std::uint8_t>& rx, std::size_t i) {
  if (i + 1 >= rx.size() || rx[i] != rx[i + 1]) return false;
  const std::uint8_t h = rx[i];
  return h == 0xF9 || h == 0xF8 || h == 0xFB || h == 0xFC || h == 0xFE || h == 0xFA;
}

void consume(Port& p) {
  for (;;) {
    if (p.rx.empty()) return;
    const std::size_t len = frameLength(p.rx);
    if (len == SIZE_MAX) return;
    if (len > 0) {
      if (p.rx.size() < len) return;
      const std::uint8_t* f = p.rx.data();
      const bool lineEnd = f[len - 2] == 0x0A && f[len - 1] == 0x0D;
      if (f[0] == 0xF9 && lineEnd && f[2] == 1 && f[3] == 0 && f[4] == 0 && f[5] == 0) {
        answerIdentification(p);
      } else if (crcOk(f, len)) {
        ++p.sealed;
        if (f[0] == 0xFC) {
          ++p.fc;
          for (int k = 0; k < 6; ++k) p.lastAxes[k] = readFloat(f + 2 + 4 * k);
          p.lastBelt = readBe32(f + 26);
          p.lastWind = readBe32(f + 30);
          log(p, "FC sway %.4f surge %.4f heave %.4f yaw %.4f roll %.4f pitch %.4f belt %u wind %u",
              readFloat(f + 2), readFloat(f + 6), readFloat(f + 10), readFloat(f + 14),
              readFloat(f + 18), readFloat(f + 22), readBe32(f + 26), readBe32(f + 30));
        } else if (f[0] == 0xFE) {
          command(p, std::string(reinterpret_cast<const char*>(f + 4), len - 6));
        } else if (f[0] == 0xFA) {
          ++p.chunks;
        } else {
          log(p, "sealed %02X%02X frame of %zu bytes", f[0], f[1], len);
        }
      } else if (lineEnd) {
        ++p.unsealed;
        log(p, "unsealed %02X%02X frame of %zu bytes", f[0], f[1], len);
      } else {
        ++p.bad;
        log(p, "bad check value on a %02X%02X frame", f[0], f[1]);
      }
      p.rx.erase(p.rx.begin(), p.rx.begin() + static_cast<long>(len));
      continue;
    }
    // No frame at the front: a raw auto message up to 0A 0D, unless a frame
    // header comes first (the bytes before it are stray).
    std::size_t i = 0;
    for (; i + 1 < p.rx.size(); ++i) {
      if (isHeaderAt(p.rx, i)) break;
      if (p.rx[i] == 0x0A && p.rx[i + 1] == 0x0D) break;
    }
    if (i + 1 >= p.rx.size()) {
      if (p.rx.size() > 4096) {  // no line end in sight: drop as stray
        p.stray += static_cast<unsigned>(p.rx.size());
        p.rx.clear();
      }
      return;
    }
    if (isHeaderAt(p.rx, i)) {
      p.stray += static_cast<unsigned>(i);
      log(p, "%zu stray bytes", i);
      p.rx.erase(p.rx.begin(), p.rx.begin() + static_cast<long>(i));
      continue;
    }
    ++p.autos;
    p.lastAuto.assign(p.rx.begin(), p.rx.begin() + static_cast<long>(i));
    p.rx.erase(p.rx.begin(), p.rx.begin() + static_cast<long>(i + 2));
  }
}

void onSignal(int) { stopRequested = 1; }
void onStall(int) { stallRequested = 1; }
void onVanish(int) { vanishRequested = 1; }

void help() {
  std::printf(
      "usage: rigsim --dir DIR --port COMn[:option,...] [--port ...] [--quiet]\n"
      "       rigsim --help | --version\n"
      "\n"
      "A motion controller on a pty: for each --port it points the link DIR/COMn at\n"
      "a new pty (natively the engine finds it with VELLORAPID_PORT_DIR=DIR, under\n"
      "Wine through a Ports registry entry to that link), answers the identification,\n"
      "checks the CRC-16/ARC of every frame and decodes the controller frames.\n"
      "\n"
      "Port options:\n"
      "  id=VID_1A86&PID_7523   the port's USB identity (writes DIR/COMn.id)\n"
      "  reply=1|2|none         identification reply value (default 1)\n"
      "  crc                    reply with its check value instead of 0A 0D\n"
      "  delay=MS               answer each request MS after it arrived\n"
      "  garbage=N              N stray bytes before each reply\n"
      "  stale=N                N stray bytes waiting before anyone opens the port\n"
      "  stall=MS               on SIGUSR1 stop reading for MS (default 3000)\n"
      "  vanish=MS              on SIGUSR2 drop the port for MS (default 1000)\n"
      "  --quiet                no log lines\n"
      "\n"
      "It writes DIR/rigsim.ready once the ports are up and ends on SIGTERM or\n"
      "SIGINT, or when the process that started it has gone.\n"
      "Exit status: 0 done, 1 failure, 2 bad usage.\n");
}

// Bad usage: one line saying why, status 2.
int badUsage(const std::string& reason) {
  std::fprintf(stderr, "rigsim: %s (see rigsim --help)\n", reason.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  std::vector<Port> ports;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--help" || a == "-h") {
      help();
      return 0;
    } else if (a == "--version") {
      std::printf("rigsim %s\n", VR_VERSION);
      return 0;
    } else if (a == "--dir") {
      if (!more) return badUsage("--dir needs a folder");
      dir = argv[++i];
    } else if (a == "--quiet") {
      quiet = true;
    } else if (a == "--port") {
      if (!more) return badUsage("--port needs COMn[:options]");
      std::string spec = argv[++i];
      Port p;
      const auto colon = spec.find(':');
      p.name = spec.substr(0, colon);
      if (p.name.empty()) return badUsage("--port needs a port name, as in COM7");
      std::stringstream opts(colon == std::string::npos ? "" : spec.substr(colon + 1));
      for (std::string opt; std::getline(opts, opt, ',');) {
        const bool known = opt.rfind("id=", 0) == 0 || opt.rfind("stale=", 0) == 0 ||
                           opt.rfind("reply=", 0) == 0 || opt == "crc" || opt == "crc=1" ||
                           opt == "crc=0" || opt.rfind("delay=", 0) == 0 ||
                           opt.rfind("garbage=", 0) == 0 || opt.rfind("stall=", 0) == 0 ||
                           opt.rfind("vanish=", 0) == 0;
        if (!known) return badUsage("unknown port option \"" + opt + "\"");
        if (opt.rfind("id=", 0) == 0)
          p.id = opt.substr(3);
        else if (opt.rfind("stale=", 0) == 0)
          p.stale = std::atoi(opt.c_str() + 6);
        else if (opt.rfind("stall=", 0) == 0)
          p.stallMs = std::atoi(opt.c_str() + 6);
        else if (opt.rfind("vanish=", 0) == 0)
          p.vanishMs = std::atoi(opt.c_str() + 7);
        else
          applyOption(p.reply, opt);
      }
      ports.push_back(p);
    } else {
      return badUsage("unknown option \"" + a + "\"");
    }
  }
  if (dir.empty()) return badUsage("--dir is needed");
  if (ports.empty()) return badUsage("at least one --port is needed");
  signal(SIGTERM, onSignal);
  signal(SIGINT, onSignal);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGUSR1, onStall);
  signal(SIGUSR2, onVanish);
  for (Port& p : ports) {
    p.dir = dir;
    ::unlink((p.link() + ".id").c_str());
    ::unlink(p.controlFile().c_str());
    if (!p.id.empty())
      std::ofstream(p.link() + ".id") << "USB\\" << p.id << "&REV_0254\nUSB\\" << p.id << "\n";
    if (!openPty(p)) {
      std::fprintf(stderr, "rigsim: cannot put %s up at %s: %s\n", p.name.c_str(), p.link().c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  std::ofstream(dir + "/rigsim.ready") << getpid() << "\n";

  const pid_t parent = getppid();
  std::vector<pollfd> fds;
  while (!stopRequested && getppid() == parent) {
    fds.clear();
    int timeout = 50;
    const std::int64_t now = nowMs();
    const bool stallNow = stallRequested, vanishNow = vanishRequested;
    stallRequested = 0;
    vanishRequested = 0;
    for (Port& p : ports) {
      if (stallNow && p.master >= 0) {
        p.readsAgainAt = now + p.stallMs;
        setReading(p, false);
        log(p, "not reading for %d ms", p.stallMs);
      }
      if (vanishNow && p.master >= 0) {
        closePty(p);
        p.reappearAt = now + p.vanishMs;
        log(p, "vanished for %d ms", p.vanishMs);
      }
      if (p.readsAgainAt >= 0 && now >= p.readsAgainAt) {
        p.readsAgainAt = -1;
        setReading(p, true);
        int waiting = 0;
        if (::ioctl(p.master, FIONREAD, &waiting) != 0) waiting = -1;
        log(p, "reading again, %d bytes waiting", waiting);
      }
      if (p.readsAgainAt >= 0)
        timeout = static_cast<int>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(timeout, p.readsAgainAt - now)));
      if (p.master < 0 && p.reappearAt >= 0 && now >= p.reappearAt) {
        p.reappearAt = -1;
        openPty(p);
      }
      for (const Pending& o : p.out)
        timeout = static_cast<int>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(timeout, o.due - now)));
      if (p.reappearAt >= 0)
        timeout = static_cast<int>(
            std::max<std::int64_t>(0, std::min<std::int64_t>(timeout, p.reappearAt - now)));
      fds.push_back(
          {p.master, static_cast<short>(p.master >= 0 && p.readsAgainAt < 0 ? POLLIN : 0), 0});
    }
    ::poll(fds.data(), fds.size(), timeout);
    for (std::size_t k = 0; k < ports.size(); ++k) {
      Port& p = ports[k];
      if (p.master < 0) continue;
      if (fds[k].revents & POLLIN) {
        std::uint8_t buf[4096];
        const ssize_t n = ::read(p.master, buf, sizeof buf);
        if (n > 0) {
          p.rx.insert(p.rx.end(), buf, buf + n);
          consume(p);
        }
      }
      const std::int64_t t = nowMs();
      for (auto it = p.out.begin(); it != p.out.end();) {
        if (it->due <= t && p.master >= 0) {
          (void)!::write(p.master, it->bytes.data(), it->bytes.size());
          it = p.out.erase(it);
        } else {
          ++it;
        }
      }
    }
  }
  for (Port& p : ports) {
    closePty(p);
    ::unlink(p.link().c_str());
  }
  ::unlink((dir + "/rigsim.ready").c_str());
  return 0;
}
