// Loads the shipped library by name, as a host does, and resolves every
// name the export list names. Also checks that the library can be unloaded
// while its game-source loop runs, without a hang or a crash.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/dynamic_library.h"
#include "platform/loaded_library.h"
#include "platform/process.h"

namespace vr {
namespace {

std::string exeDir() {
  std::string p = platform::selfExecutablePath();
  return p.substr(0, p.find_last_of("/\\") + 1);
}

const std::string kLibrary = platform::libraryFileName("vellorapid");

// Export names from the .def file that ships beside the tests ("A=B" exports
// A as B's entry point).
std::vector<std::string> exportedNames() {
  std::ifstream in(exeDir() + "vellorapid.def");
  std::vector<std::string> names;
  std::string line;
  bool inExports = false;
  while (std::getline(in, line)) {
    const auto b = line.find_first_not_of(" \t\r");
    if (b == std::string::npos) continue;
    const auto e = line.find_last_not_of(" \t\r");
    std::string word = line.substr(b, e - b + 1);
    if (word == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (!inExports) continue;
    names.push_back(word.substr(0, word.find('=')));
  }
  return names;
}

TEST(Exports, EveryListedNameResolves) {
  const auto names = exportedNames();
  ASSERT_GE(names.size(), 10u) << "export list not found beside the test";
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary)) << kLibrary << " error " << lib.lastError();
  for (const auto& n : names) EXPECT_NE(lib.symbol(n.c_str()), nullptr) << n;
}

// The WindSerial class is exported whole, under g++'s decorated names (the
// same on both systems: mingw-w64 uses the Itanium scheme). A host built
// with the same compiler links these from the import library.
TEST(Exports, WindSerialMembersResolve) {
  const char* const members[] = {
      "_ZN10WindSerialC1Ev",
      "_ZN10WindSerialD1Ev",
      "_ZN10WindSerial4initERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiS7_j",
      "_ZN10WindSerial5startEv",
      "_ZN10WindSerial5pauseEv",
      "_ZN10WindSerial7unpauseEv",
      "_ZN10WindSerial4stopEv",
      "_ZNK10WindSerial9isRunningEv",
      "_ZNK10WindSerial6isInitEv",
      "_ZN10WindSerial12updateBufferERKSt6vectorIhSaIhEE",
      "_ZN10WindSerial13configurePortEiRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
      "_ZN10WindSerial17sendingThreadFuncEv",
  };
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  for (const char* m : members) EXPECT_NE(lib.symbol(m), nullptr) << m;
}

TEST(Exports, InternalsAreNotExported) {
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  EXPECT_EQ(lib.symbol("_ZN2vr6engine12MotionEngine8instanceEv"), nullptr);
  EXPECT_EQ(lib.symbol("gameSourceLoop"), nullptr);
}

TEST(Exports, ForzaPortTakesOnlyARealPort) {
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  auto setPort = reinterpret_cast<int (*)(int)>(lib.symbol("setForzaPort"));
  ASSERT_NE(setPort, nullptr);
  for (int bad : {0, -1, 65536, 1 << 30}) EXPECT_EQ(setPort(bad), 0) << bad;
  EXPECT_EQ(setPort(65535), 1);
  EXPECT_EQ(setPort(5300), 1);  // back to the game's default
}

// Gran Turismo 7's console address: only a dotted IPv4 address is taken
// (the Windows build's parser is Winsock's, the Linux build's the C
// library's: both must refuse the same texts).
TEST(Exports, GranTurismoAddressTakesOnlyADottedIpv4Address) {
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  auto setAddress = reinterpret_cast<int (*)(const char*)>(lib.symbol("setGranTurismoAddress"));
  ASSERT_NE(setAddress, nullptr);
  for (const char* bad :
       {static_cast<const char*>(nullptr), "", "ps5", "192.168.1", "192.168.1.300", "1.2.3.4.5",
        " 1.2.3.4", "0.0.0.0", "255.255.255.255", "::1"})
    EXPECT_EQ(setAddress(bad), 0) << (bad ? bad : "null");
  EXPECT_EQ(setAddress("192.168.1.40"), 1);
  EXPECT_EQ(setAddress("127.0.0.1"), 1);
}

TEST(Exports, FreeFunctionsAreOneEntryPoint) {
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  void* a = lib.symbol("FreeCalculationSnapshots");
  void* b = lib.symbol("FreeAccelerationSnapshots");
  if (!a && !b) GTEST_SKIP() << "snapshot exports not in this build";
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
}

TEST(Exports, ChannelTableThroughTheLibrary) {
  platform::DynamicLibrary lib;
  ASSERT_TRUE(lib.open(kLibrary));
  auto count = reinterpret_cast<int (*)()>(lib.symbol("getGameDataCount"));
  auto names =
      reinterpret_cast<void (*)(const char* const**, int*)>(lib.symbol("getGameDataNames"));
  auto data = reinterpret_cast<void (*)(double**, int*)>(lib.symbol("getGameData"));
  auto output = reinterpret_cast<void (*)(unsigned char*)>(lib.symbol("getOutputData"));
  ASSERT_TRUE(count && names && data && output);
  EXPECT_EQ(count(), 44);
  const char* const* table = nullptr;
  int n = 0;
  names(&table, &n);
  EXPECT_EQ(n, 43);
  EXPECT_STREQ(table[0], "lateral_speed");
  EXPECT_STREQ(table[40], "simtools_axis4b");
  EXPECT_STREQ(table[41], "");
  double* values = nullptr;
  data(&values, &n);
  EXPECT_EQ(n, 43);
  for (int i = 0; i < 43; ++i) EXPECT_EQ(values[i], 0.0);
  output(nullptr);  // ignored
  unsigned char frame[36];
  for (auto& b : frame) b = 0xAA;
  output(frame);
  for (auto b : frame) EXPECT_EQ(b, 0);
  // The units pair with the names; no game is connected, so they are the
  // common convention's.
  auto units =
      reinterpret_cast<void (*)(const char* const**, int*)>(lib.symbol("getGameDataUnits"));
  ASSERT_NE(units, nullptr);
  const char* const* unitTable = nullptr;
  units(&unitTable, &n);
  EXPECT_EQ(n, 43);
  EXPECT_STREQ(unitTable[2], "m/s^2");   // lateral_accel_g
  EXPECT_STREQ(unitTable[13], "deg/s");  // yaw_speed
  EXPECT_STREQ(unitTable[27], "m/s");    // speed
  EXPECT_STREQ(unitTable[41], "");
}

// Unloading with the loop running. On Windows the running loop holds a
// reference on the library, so the host's release leaves it loaded (the
// loader lock forbids joining the loop from the unload); stopping the loop
// through a new handle then lets it go. Natively the unload stops and joins
// the loop.
TEST(Exports, UnloadWhileTheLoopRuns) {
  {
    platform::DynamicLibrary lib;
    ASSERT_TRUE(lib.open(kLibrary));
    auto start = reinterpret_cast<void (*)()>(lib.symbol("startGamesource_Thread"));
    ASSERT_NE(start, nullptr);
    start();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lib.close();  // must return
  }
  if (platform::libraryIsLoaded(kLibrary)) {
    platform::DynamicLibrary again;
    ASSERT_TRUE(again.open(kLibrary));
    auto stop = reinterpret_cast<void (*)()>(again.symbol("stopGamesource_Thread"));
    ASSERT_NE(stop, nullptr);
    stop();
    again.close();
    // The loop's own reference goes as its thread exits.
    for (int i = 0; i < 200 && platform::libraryIsLoaded(kLibrary); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_FALSE(platform::libraryIsLoaded(kLibrary));
}

}  // namespace
}  // namespace vr
