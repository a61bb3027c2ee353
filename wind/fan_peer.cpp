// fan_peer: a wind-fan controller on the far end of a pty, for the tests.
//
//   fan_peer DIR COMn
//   fan_peer --help | --version
//
// Opens a pty and points the link DIR/COMn at its slave (natively the port
// directory, under Wine the target of the COMn Ports entry). Every byte the
// fan port receives is appended to DIR/fanlog-COMn as "<hex byte> <ms>"; the
// line settings the port was given are kept in DIR/fanline-COMn as
// "baud=<n> bits=<5-8> parity=<N|E|O> stop=<1|2>". DIR/fanpeer.ready holds
// its pid once the port is up. Ends on SIGTERM/SIGINT.
// A file DIR/fanpeer-cmd-COMn holding "vanish MS" makes the port go away:
// the pty is closed and the link removed, DIR/fanpeer-gone-COMn marks the
// absence, and MS later a new pty appears at the same link (the marker goes).
// Simulated hardware: it runs on the host (built with the host's compiler
// in the Windows build), like rigsim.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

extern "C" int grantpt(int);
extern "C" int unlockpt(int);
extern "C" char* ptsname(int);

namespace {

volatile sig_atomic_t stopRequested = 0;

long long nowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

std::string lineText(int slave) {
  struct termios2 t {};
  if (ioctl(slave, TCGETS2, &t) != 0) return "";
  int bits = 8;
  switch (t.c_cflag & CSIZE) {
    case CS5: bits = 5; break;
    case CS6: bits = 6; break;
    case CS7: bits = 7; break;
    default: break;
  }
  const char parity = !(t.c_cflag & PARENB) ? 'N' : (t.c_cflag & PARODD) ? 'O' : 'E';
  char text[96];
  std::snprintf(text, sizeof text, "baud=%u bits=%d parity=%c stop=%d\n", t.c_ospeed, bits, parity,
                (t.c_cflag & CSTOPB) ? 2 : 1);
  return text;
}

void writeFile(const std::string& path, const std::string& text) {
  const std::string tmp = path + ".tmp";
  if (FILE* f = std::fopen(tmp.c_str(), "w")) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
    std::rename(tmp.c_str(), path.c_str());
  }
}

}  // namespace

struct Pty {
  int master = -1;
  int slave = -1;  // kept open so the master never sees a hang-up between users
};

bool openPty(Pty& pty, const std::string& link) {
  pty.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty.master < 0 || grantpt(pty.master) != 0 || unlockpt(pty.master) != 0) return false;
  const std::string slavePath = ptsname(pty.master);
  pty.slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (pty.slave < 0) return false;
  struct termios2 t {};
  ioctl(pty.slave, TCGETS2, &t);
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  ioctl(pty.slave, TCSETS2, &t);
  unlink(link.c_str());
  return symlink(slavePath.c_str(), link.c_str()) == 0;
}

void closePty(Pty& pty, const std::string& link) {
  unlink(link.c_str());
  close(pty.slave);
  close(pty.master);
  pty = Pty{};
}

void help() {
  std::printf(
      "usage: fan_peer DIR COMn\n"
      "       fan_peer --help | --version\n"
      "\n"
      "A wind-fan controller on a pty: points the link DIR/COMn at a new pty,\n"
      "appends every byte the fan port receives to DIR/fanlog-COMn as\n"
      "\"<hex byte> <ms>\", keeps the line settings in DIR/fanline-COMn and writes\n"
      "DIR/fanpeer.ready with its pid once the port is up. A file\n"
      "DIR/fanpeer-cmd-COMn holding \"vanish MS\" takes the port away for MS ms.\n"
      "Ends on SIGTERM or SIGINT.\n"
      "Exit status: 0 done, 1 failure, 2 bad usage.\n");
}

// Bad usage: one line saying why, status 2.
int badUsage(const std::string& reason) {
  std::fprintf(stderr, "fan_peer: %s (see fan_peer --help)\n", reason.c_str());
  return 2;
}

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      help();
      return 0;
    }
    if (a == "--version") {
      std::printf("fan_peer %s\n", VR_VERSION);
      return 0;
    }
    if (a.rfind("-", 0) == 0) return badUsage("unknown option \"" + a + "\"");
  }
  if (argc != 3) return badUsage("needs a folder and a port name: fan_peer DIR COMn");
  const std::string dir = argv[1], name = argv[2];
  signal(SIGTERM, [](int) { stopRequested = 1; });
  signal(SIGINT, [](int) { stopRequested = 1; });
  const std::string link = dir + "/" + name;
  const std::string cmdPath = dir + "/fanpeer-cmd-" + name;
  const std::string gonePath = dir + "/fanpeer-gone-" + name;
  unlink(cmdPath.c_str());
  unlink(gonePath.c_str());
  Pty pty;
  if (!openPty(pty, link)) {
    std::fprintf(stderr, "fan_peer: cannot put a pty up at %s\n", link.c_str());
    return 1;
  }
  const std::string logPath = dir + "/fanlog-" + name;
  const std::string linePath = dir + "/fanline-" + name;
  FILE* log = std::fopen(logPath.c_str(), "w");
  if (!log) {
    std::fprintf(stderr, "fan_peer: cannot write %s\n", logPath.c_str());
    return 1;
  }
  std::string line = lineText(pty.slave);
  writeFile(linePath, line);
  writeFile(dir + "/fanpeer.ready", std::to_string(getpid()) + "\n");
  const long long start = nowMs();
  while (!stopRequested) {
    pollfd p{pty.master, POLLIN, 0};
    if (poll(&p, 1, 5) > 0 && (p.revents & POLLIN)) {
      unsigned char buf[256];
      const ssize_t n = read(pty.master, buf, sizeof buf);
      const long long t = nowMs() - start;
      for (ssize_t i = 0; i < n; ++i) std::fprintf(log, "%02x %lld\n", buf[i], t);
      std::fflush(log);
    }
    if (FILE* cmd = std::fopen(cmdPath.c_str(), "r")) {
      int ms = 0;
      const bool vanish = std::fscanf(cmd, "vanish %d", &ms) == 1;
      std::fclose(cmd);
      unlink(cmdPath.c_str());
      if (vanish) {
        closePty(pty, link);
        writeFile(gonePath, "gone\n");
        usleep(static_cast<useconds_t>(ms) * 1000);
        if (!openPty(pty, link)) return 1;
        unlink(gonePath.c_str());
      }
    }
    const std::string now = lineText(pty.slave);
    if (now != line) {
      line = now;
      writeFile(linePath, line);
    }
  }
  std::fclose(log);
  unlink((dir + "/fanpeer.ready").c_str());
  return 0;
}
