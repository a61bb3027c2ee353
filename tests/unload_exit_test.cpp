// A host that unloads the library while the game-source loop runs, in every
// order of unload, stop, reload and exit, must end cleanly. Each order runs
// in a fresh process (this same program started again as a host), because
// what matters is the exit: the library's static destructors run there
// while the loop may still hold its own reference on the library.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/dynamic_library.h"
#include "platform/process.h"

namespace vr {
namespace {

const std::string kLibrary = platform::libraryFileName("vellorapid");

// Host mode: the steps of one order, e.g. "start,unload,exit". Returns the
// process status before the exit itself (non-zero when a step fails).
int runHost(const std::string& steps) {
  platform::DynamicLibrary lib;
  auto call = [&lib](const char* name) {
    auto f = reinterpret_cast<void (*)()>(lib.symbol(name));
    if (!f) return false;
    f();
    return true;
  };
  std::size_t at = 0;
  while (at <= steps.size()) {
    const std::size_t comma = steps.find(',', at);
    const std::string step =
        steps.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    at = comma == std::string::npos ? steps.size() + 1 : comma + 1;
    if (step == "load") {
      if (!lib.open(kLibrary)) return 10;
    } else if (step == "start") {
      if (!call("startGamesource_Thread")) return 11;
      // Let the loop get going: detection passes, the block opened.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } else if (step == "stop") {
      if (!call("stopGamesource_Thread")) return 12;
    } else if (step == "unload") {
      lib.close();
    } else if (step == "abandon") {
      lib.abandon();  // the host simply exits with the library loaded
    } else if (step == "exit") {
      return 0;
    } else {
      return 13;
    }
  }
  return 0;
}

struct Order {
  const char* name;
  const char* steps;
};

const Order kOrders[] = {
    {"StartUnloadExit", "load,start,unload,exit"},
    {"StartUnloadReloadStopExit", "load,start,unload,load,stop,abandon,exit"},
    {"StartUnloadReloadStopUnloadExit", "load,start,unload,load,stop,unload,exit"},
    {"StartUnloadReloadExit", "load,start,unload,load,abandon,exit"},
    {"StartExitLoaded", "load,start,abandon,exit"},
    {"StartStopUnloadExit", "load,start,stop,unload,exit"},
};

class UnloadExit : public ::testing::TestWithParam<Order> {};

TEST_P(UnloadExit, TheHostEndsWithStatusZero) {
  // Three runs each: the fault this guards against struck every run, but a
  // race at exit may not.
  for (int run = 0; run < 3; ++run) {
    const int status =
        platform::runProcess({platform::selfExecutablePath(), "--host", GetParam().steps});
    EXPECT_EQ(status, 0) << GetParam().steps << " run " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(Orders, UnloadExit, ::testing::ValuesIn(kOrders),
                         [](const ::testing::TestParamInfo<Order>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vr

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--host") == 0) return vr::runHost(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
