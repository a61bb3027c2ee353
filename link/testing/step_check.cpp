// step_check: the step bound of step_bound.h over rigsim's log, for the
// scripts and Python tests that run rigsim (gtest programs include the
// header instead).
//
//   step_check [--fade-ms MS] [--frame-ms MS] [--live STEP|NAME=STEP,...] [--steps] [FILE]
//
// Reads rigsim's log (FILE, or standard input), takes its "FC sway ..."
// lines in order and checks every step between two successive frames.
// Prints nothing when the bound holds, else the first step that breaks it;
// --steps also prints the largest step of each output. Status 0: the bound
// holds; 1: it is broken, or there were fewer than two frames; 2: bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "step_bound.h"

namespace {

using vr::link::testing::FrameOutputs;
using vr::link::testing::kFrameOutputNames;
using vr::link::testing::kFrameOutputs;

int usage(const std::string& why) {
  std::fprintf(stderr, "step_check: %s (see step_check --help)\n", why.c_str());
  return 2;
}

bool number(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && out >= 0 && out < 1e30;
}

// "0.05" for every output, or "surge=0.05,belt=2".
bool parseLive(const std::string& text, FrameOutputs& live) {
  double all = 0;
  if (number(text, all)) {
    live.fill(all);
    return true;
  }
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) {
    const auto eq = item.find('=');
    if (eq == std::string::npos) return false;
    const std::string name = item.substr(0, eq);
    double v = 0;
    if (!number(item.substr(eq + 1), v)) return false;
    int k = 0;
    while (k < kFrameOutputs && name != kFrameOutputNames[static_cast<std::size_t>(k)]) ++k;
    if (k == kFrameOutputs) return false;
    live[static_cast<std::size_t>(k)] = v;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vr::link::testing::StepBound bound;
  bool steps = false;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool more = i + 1 < argc;
    if (a == "--help") {
      std::printf(
          "usage: step_check [--fade-ms MS] [--frame-ms MS] [--live STEP|NAME=STEP,...] [--steps] "
          "[FILE]\n"
          "\n"
          "Checks the controller frames in rigsim's log (FILE or standard input): between\n"
          "two successive frames no output may move further than its travel over all the\n"
          "frames x frame time / fade time, or its live step (default 0).\n"
          "  --fade-ms MS    the fade time (default 4000)\n"
          "  --frame-ms MS   the frame time (default 10, the longest fade step)\n"
          "  --live ...      the live step of every output, or of named ones\n"
          "                  (sway surge heave yaw roll pitch belt wind)\n"
          "  --steps         also print the largest step of each output\n"
          "Exit status: 0 the bound holds, 1 broken or fewer than two frames, 2 bad usage.\n");
      return 0;
    } else if (a == "--version") {
      std::printf("step_check %s\n", VR_VERSION);
      return 0;
    } else if (a == "--fade-ms" || a == "--frame-ms") {
      double v = 0;
      if (!more || !number(argv[i + 1], v) || v <= 0) return usage(a + " needs a time above 0");
      (a == "--fade-ms" ? bound.fadeMs : bound.frameMs) = v;
      ++i;
    } else if (a == "--live") {
      if (!more || !parseLive(argv[++i], bound.live))
        return usage("--live needs STEP or NAME=STEP,...");
    } else if (a == "--steps") {
      steps = true;
    } else if (!a.empty() && a[0] == '-') {
      return usage("unknown option \"" + a + "\"");
    } else if (file.empty()) {
      file = a;
    } else {
      return usage("one log file at most");
    }
  }
  std::ifstream opened;
  if (!file.empty()) {
    opened.open(file);
    if (!opened) {
      std::fprintf(stderr, "step_check: cannot read %s\n", file.c_str());
      return 1;
    }
  }
  std::istream& in = file.empty() ? std::cin : opened;
  std::vector<FrameOutputs> frames;
  for (std::string line; std::getline(in, line);)
    if (auto f = vr::link::testing::rigsimFrame(line)) frames.push_back(*f);
  if (frames.size() < 2) {
    std::printf("only %zu frames\n", frames.size());
    return 1;
  }
  if (steps) {
    std::printf("%zu frames, largest steps: %s\n", frames.size(),
                vr::link::testing::describeSteps(vr::link::testing::largestSteps(frames)).c_str());
  }
  const std::string broken = vr::link::testing::stepBoundViolation(frames, bound);
  if (broken.empty()) return 0;
  std::printf("%s\n", broken.c_str());
  return 1;
}
