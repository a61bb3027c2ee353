// pose_bridge: the rig pose of a native Linux engine for a Windows headset
// client under Wine or Proton. The native library publishes the pose as
// the POSIX object /dev/shm/Local_motionRigPose, which no Windows program
// can open as a mapping (OpenFileMapping fails with error 2: Wine keeps its
// named sections to itself). Wine maps Z:\ to /, so the object can be read
// as a file; this program, started in the game's prefix, reads it at the
// engine's rate (every 2 ms) and mirrors its 512 bytes into a Windows
// mapping "Local\motionRigPose" that the client opens as on Windows.
//
//   pose_bridge [--source PATH] [--name NAME] [--rate HZ] [--wait S] [--quiet]
//
// It waits for the source (--wait S seconds, 0: as long as it takes),
// refuses to start when another program already publishes the mapping,
// and when the source goes (the engine stopped) holds the last pose for
// the client's grace of 3 s, picking the source up again if it comes back
// within them; otherwise it removes its mapping and ends (status 0).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>

#include "platform/shared_memory.h"

#ifndef VR_VERSION
#define VR_VERSION "0"
#endif

namespace {

using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: pose_bridge [--source PATH] [--name NAME] [--rate HZ] [--wait S] [--quiet]\n"
    "\n"
    "Run inside the game's Wine or Proton prefix beside a native Linux host that\n"
    "publishes the rig pose (host --vr-pose): mirrors the native block into the\n"
    "Windows mapping a VR headset client opens.\n"
    "\n"
    "  --source PATH  the native block as a Wine path\n"
    "                 (default Z:\\dev\\shm\\Local_motionRigPose)\n"
    "  --name NAME    the Windows mapping (default Local\\motionRigPose)\n"
    "  --rate HZ      copies a second (default 500, the engine's rate)\n"
    "  --wait S       wait at most S seconds for the source (default 0: as long\n"
    "                 as it takes)\n"
    "  --quiet        no progress lines\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 the source went and the mapping was removed, 1 no source in\n"
    "time or the mapping cannot be made (another program publishes it), 2 bad usage.\n";

constexpr std::size_t kBlockSize = 512;           // the engine's block
constexpr std::size_t kPoseBytes = 48;            // six doubles
constexpr auto kGrace = std::chrono::seconds(3);  // a client gives up this long after the name goes

// The native object, read as a file. Reopened about once a second, so an
// object the engine made anew (a restart) is followed and one that was
// removed is noticed: an open descriptor would keep reading the removed
// object's last bytes.
class Source {
 public:
  explicit Source(std::string path) : path_(std::move(path)) {}
  ~Source() { close(); }

  bool open() {
    close();
    file_ = std::fopen(path_.c_str(), "rb");
    if (file_) std::setvbuf(file_, nullptr, _IONBF, 0);  // every read goes to the object
    return file_ != nullptr;
  }
  void close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  // The object's first 512 bytes (zero past its end); false when it holds
  // less than a pose or cannot be read.
  bool read(unsigned char (&out)[kBlockSize]) {
    if (!file_ || std::fseek(file_, 0, SEEK_SET) != 0) return false;
    const std::size_t n = std::fread(out, 1, kBlockSize, file_);
    if (n < kBlockSize) std::memset(out + n, 0, kBlockSize - n);
    return n >= kPoseBytes;
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

int usageError(const std::string& why) {
  std::fprintf(stderr, "pose_bridge: %s (see pose_bridge --help)\n", why.c_str());
  return 2;
}

bool number(const char* text, double lo, double hi, double& out) {
  char* end = nullptr;
  out = std::strtod(text, &end);
  return end != text && *end == '\0' && out >= lo && out <= hi;
}

}  // namespace

int main(int argc, char** argv) {
  std::string source = "Z:\\dev\\shm\\Local_motionRigPose";
  std::string name = "Local\\motionRigPose";
  double rate = 500, wait = 0;
  bool quiet = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("pose_bridge %s\n", VR_VERSION);
      return 0;
    } else if (a == "--source" && hasValue) {
      source = argv[++i];
    } else if (a == "--name" && hasValue) {
      name = argv[++i];
    } else if (a == "--rate" && hasValue) {
      if (!number(argv[++i], 1, 2000, rate))
        return usageError("--rate takes 1-2000 copies a second");
    } else if (a == "--wait" && hasValue) {
      if (!number(argv[++i], 0, 1e6, wait)) return usageError("--wait takes seconds, 0 or more");
    } else if (a == "--quiet") {
      quiet = true;
    } else {
      return usageError("unknown option or missing value '" + a + "'");
    }
  }

  Source in(source);
  unsigned char block[kBlockSize];
  const auto start = Clock::now();
  while (!(in.open() && in.read(block))) {
    if (wait > 0 && Clock::now() - start >= std::chrono::duration<double>(wait)) {
      std::fprintf(stderr,
                   "pose_bridge: no rig pose at %s after %g s (is the native host running with "
                   "--vr-pose?)\n",
                   source.c_str(), wait);
      return 1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  vr::platform::SharedMemory out;
  if (!out.createOrOpen(name, kBlockSize) || out.alreadyExisted()) {
    std::fprintf(stderr,
                 out.isOpen() ? "pose_bridge: %s is published by another program already\n"
                              : "pose_bridge: cannot create %s (error %d)\n",
                 name.c_str(), out.lastError());
    return 1;
  }
  auto* view = static_cast<unsigned char*>(out.mapView(kBlockSize, true));
  if (view == nullptr) {
    std::fprintf(stderr, "pose_bridge: cannot map %s (error %d)\n", name.c_str(), out.lastError());
    return 1;
  }
  std::memcpy(view, block, kBlockSize);
  if (!quiet) {
    std::printf("pose_bridge: mirroring %s into %s, %g times a second\n", source.c_str(),
                name.c_str(), rate);
    std::fflush(stdout);
  }

  const auto period =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
  auto next = Clock::now(), nextOpen = next + std::chrono::seconds(1), lastRead = next;
  for (;;) {
    const auto now = Clock::now();
    if (now >= nextOpen) {
      nextOpen = now + std::chrono::seconds(1);
      in.open();
    }
    if (in.read(block)) {
      // Only the pose changes; the copy is whole so the mapping is the
      // engine's block byte for byte.
      std::memcpy(view, block, kBlockSize);
      lastRead = now;
    } else if (now - lastRead >= kGrace) {
      break;  // gone for the client's grace: the last pose stayed put until now
    }
    next += period;
    if (next < now) next = now;  // a stall is not made up for with a burst
    std::this_thread::sleep_until(next);
  }
  out.close();
  if (!quiet) std::printf("pose_bridge: %s has gone; %s removed\n", source.c_str(), name.c_str());
  return 0;
}
