// pose_client: a headset client's reading of the rig pose block, for
// checking what a VR motion-compensation layer will cancel. It opens the
// block by name read-only and maps all of it (no size or version check
// beyond the 48 bytes it reads), reads it every 2 ms, reopens it about
// once a second and gives up 3 s after the name has gone, as such a layer
// does; it says where the seat went in a rider's words.
//
//   pose_client [--name NAME] [--seconds S] [--print]
//   pose_client [--name NAME] [--seconds S] --expect WORD,WORD,...
//
// --expect waits until every word holds for half a second (status 0) or
// the time is up (status 1, naming the words that did not hold and what it
// saw). Words: right left forward back up down (the seat's centre, beyond
// 3 mm), turn-right turn-left nose-up nose-down lean-left lean-right
// (beyond 0.3 degrees; lean-left: the left side down).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/shared_memory.h"
#include "tools/pose_client/seat_motion.h"

#ifndef VR_VERSION
#define VR_VERSION "0"
#endif

namespace {

using namespace vr::pose_client;
using Clock = std::chrono::steady_clock;

const char kUsage[] =
    "usage: pose_client [--name NAME] [--seconds S] [--print]\n"
    "       pose_client [--name NAME] [--seconds S] --expect WORD,WORD,...\n"
    "\n"
    "Reads the rig pose block as a VR headset client does and says how the seat\n"
    "moved: sway, surge, heave in mm (+ right, forward, up), yaw, roll, pitch in\n"
    "degrees (+yaw turns the seat left, +roll lowers its right side, +pitch raises\n"
    "its nose), rotated roll, then pitch, then yaw about fixed axes.\n"
    "\n"
    "  --name NAME     the block (default Local\\motionRigPose)\n"
    "  --seconds S     how long to read (default 10)\n"
    "  --print         print the seat's motion ten times a second\n"
    "  --expect WORDS  wait until every word holds for 0.5 s: right left forward\n"
    "                  back up down turn-right turn-left nose-up nose-down\n"
    "                  lean-left lean-right; status 1 when the time runs out\n"
    "  --help, --version\n"
    "\n"
    "Exit status: 0 read (the words held), 1 the block never came, went for 3 s,\n"
    "or the words did not hold, 2 bad usage.\n";

constexpr double kMm = 3.0;      // a translation counts beyond this
constexpr double kDeg = 0.3;     // an angle counts beyond this
constexpr int kHoldReads = 250;  // 0.5 s of reads every 2 ms

struct Word {
  const char* name;
  bool (*holds)(const SeatMotion&);
};
const Word kWords[] = {
    {"right", [](const SeatMotion& m) { return m.right > kMm; }},
    {"left", [](const SeatMotion& m) { return m.right < -kMm; }},
    {"forward", [](const SeatMotion& m) { return m.forward > kMm; }},
    {"back", [](const SeatMotion& m) { return m.forward < -kMm; }},
    {"up", [](const SeatMotion& m) { return m.up > kMm; }},
    {"down", [](const SeatMotion& m) { return m.up < -kMm; }},
    {"turn-right", [](const SeatMotion& m) { return m.turnRight > kDeg; }},
    {"turn-left", [](const SeatMotion& m) { return m.turnRight < -kDeg; }},
    {"nose-up", [](const SeatMotion& m) { return m.noseUp > kDeg; }},
    {"nose-down", [](const SeatMotion& m) { return m.noseUp < -kDeg; }},
    {"lean-left", [](const SeatMotion& m) { return m.leftSideDown > kDeg; }},
    {"lean-right", [](const SeatMotion& m) { return m.leftSideDown < -kDeg; }},
};

const Word* findWord(const std::string& name) {
  for (const Word& w : kWords)
    if (name == w.name) return &w;
  return nullptr;
}

std::string describe(const Pose& p, const SeatMotion& m) {
  char b[320];
  std::snprintf(
      b, sizeof b,
      "block sway %.2f surge %.2f heave %.2f yaw %.3f roll %.3f pitch %.3f; seat right %.1f mm, "
      "forward %.1f mm, up %.1f mm, turned right %.2f deg, nose up %.2f deg, left side down %.2f "
      "deg",
      p.sway, p.surge, p.heave, p.yaw, p.roll, p.pitch, m.right, m.forward, m.up, m.turnRight,
      m.noseUp, m.leftSideDown);
  return b;
}

int usageError(const std::string& why) {
  std::fprintf(stderr, "pose_client: %s (see pose_client --help)\n", why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string name = "Local\\motionRigPose";
  double seconds = 10;
  bool print = false;
  std::vector<const Word*> expect;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("pose_client %s\n", VR_VERSION);
      return 0;
    } else if (a == "--name" && hasValue) {
      name = argv[++i];
    } else if (a == "--seconds" && hasValue) {
      char* end = nullptr;
      seconds = std::strtod(argv[++i], &end);
      if (*end != '\0' || !(seconds > 0) || seconds > 1e6)
        return usageError("--seconds takes a number above 0");
    } else if (a == "--print") {
      print = true;
    } else if (a == "--expect" && hasValue) {
      std::string list = argv[++i];
      std::size_t b = 0;
      while (b <= list.size()) {
        const std::size_t c = std::min(list.find(',', b), list.size());
        const Word* w = findWord(list.substr(b, c - b));
        if (!w) return usageError("unknown word '" + list.substr(b, c - b) + "' in --expect");
        expect.push_back(w);
        b = c + 1;
      }
    } else {
      return usageError("unknown option or missing value '" + a + "'");
    }
  }
  if (print && !expect.empty()) return usageError("--print and --expect are one or the other");

  vr::platform::SharedMemory block;
  const auto start = Clock::now();
  const auto deadline = start + std::chrono::duration<double>(seconds);
  auto nextOpen = start, nextPrint = start;
  auto lastSeen = start;
  bool everSeen = false;
  int heldFor = 0;
  Pose pose;
  SeatMotion motion;
  std::string missing;
  while (Clock::now() < deadline) {
    const auto now = Clock::now();
    // About once a second the mapping is opened afresh: a block the
    // engine made again after a restart is found, one that has gone is
    // noticed.
    if (now >= nextOpen) {
      nextOpen = now + std::chrono::seconds(1);
      block.close();
      if (block.openExisting(name, false) && block.mapView(0, false) == nullptr) block.close();
    }
    const auto* view = static_cast<const unsigned char*>(block.view());
    if (view != nullptr && block.viewSize() >= 48) {
      everSeen = true;
      lastSeen = now;
      pose = decodePose(view);
      motion = seatMotion(pose);
    } else if (everSeen && now - lastSeen >= std::chrono::seconds(3)) {
      std::fprintf(stderr, "pose_client: %s has gone for 3 s: given up\n", name.c_str());
      return 1;
    }
    if (everSeen && print && now >= nextPrint) {
      nextPrint = now + std::chrono::milliseconds(100);
      std::printf("%.1f s  %s\n", std::chrono::duration<double>(now - start).count(),
                  describe(pose, motion).c_str());
      std::fflush(stdout);
    }
    if (everSeen && !expect.empty()) {
      missing.clear();
      for (const Word* w : expect)
        if (!w->holds(motion)) missing += (missing.empty() ? "" : ",") + std::string(w->name);
      heldFor = missing.empty() ? heldFor + 1 : 0;
      if (heldFor >= kHoldReads) {
        std::printf("holds: %s\n", describe(pose, motion).c_str());
        return 0;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!everSeen) {
    std::fprintf(stderr, "pose_client: no block %s\n", name.c_str());
    return 1;
  }
  if (!expect.empty()) {
    std::printf("does not hold: %s; saw %s\n", missing.c_str(), describe(pose, motion).c_str());
    return 1;
  }
  return 0;
}
