// The host's parts against a fake engine (the Library's pointers set to
// functions here): status words, the device test's frames and stop, the
// recorder's pairing of the two snapshot histories, and the plot.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "link/testing/step_bound.h"
#include "tools/host/device_test.h"
#include "tools/host/library.h"
#include "tools/host/plot.h"
#include "tools/host/recorder.h"
#include "tools/host/status.h"

namespace vr::host {
namespace {

// The fake engine's state.
struct Fake {
  int gameId = -1;
  double values[43] = {};
  double tickMs = 2.0;
  std::vector<std::vector<std::uint8_t>> sent;
  // The send that stalls (a loaded machine, a paused process), and for how long.
  std::size_t stallAtFrame = 0;
  std::chrono::milliseconds stall{0};
  std::array<std::uint8_t, 36> lastQueued{};  // getLastQueuedFrame's answer
  // Snapshot batches the next getter calls return.
  std::deque<std::vector<double>> calcBatches, accelBatches;
} fake;
std::mutex sentMutex;

int fakeGameId() { return fake.gameId; }
void fakeGameName(char* b) { std::strcpy(b, fake.gameId < 0 ? "No Game online" : "X-Plane"); }
void fakeGameData(double** d, int* n) {
  *d = fake.values;
  *n = 43;
}
double fakeTick() { return fake.tickMs; }
void fakeLastQueued(unsigned char* f) { std::memcpy(f, fake.lastQueued.data(), 36); }
int fakeSend(const unsigned char* d, int n) {
  std::size_t frames;
  {
    std::lock_guard<std::mutex> l(sentMutex);
    fake.sent.emplace_back(d, d + n);
    frames = fake.sent.size();
  }
  if (frames == fake.stallAtFrame) std::this_thread::sleep_for(fake.stall);
  return 1;
}
double* handOut(std::deque<std::vector<double>>& q, int width, int* count) {
  *count = 0;
  if (q.empty()) return nullptr;
  std::vector<double> b = std::move(q.front());
  q.pop_front();
  *count = static_cast<int>(b.size()) / width;
  if (*count == 0) return nullptr;
  double* out = static_cast<double*>(std::malloc(b.size() * sizeof(double)));
  std::memcpy(out, b.data(), b.size() * sizeof(double));
  return out;
}
double* fakeCalc(int* n) { return handOut(fake.calcBatches, kCueCount, n); }
double* fakeAccel(int* n) { return handOut(fake.accelBatches, kSlotCount, n); }
void fakeFree(void* p) { std::free(p); }
const char* const* fakeNameTable() {
  static const char* names[43] = {"lateral_speed", "lateral_accel", "lateral_accel_g"};
  for (int k = 3; k < 41; ++k) names[k] = "";
  names[3] = "longitu_speed";
  names[42] = "";
  return names;
}
void fakeNames(const char* const** t, int* n) {
  *t = fakeNameTable();
  *n = 43;
}

void fakeUnits(const char* const** t, int* n) {
  static const char* units[43] = {"m/s", "m/s^2", "m/s^2", "m/s"};
  for (int k = 4; k < 43; ++k) units[k] = "";
  // The connected game's own unit (as iRacing's rates): what a row holds.
  if (fake.gameId == 1) units[0] = "km/h";
  *t = units;
  *n = 43;
}

void useFakes(Library& lib) {
  lib.getGameID = fakeGameId;
  lib.getGameName = fakeGameName;
  lib.getGameData = fakeGameData;
  lib.getMotionDataTimeFrame = fakeTick;
  lib.getLastQueuedFrame = fakeLastQueued;
  lib.sendMessagemmf = fakeSend;
  lib.GetCalculationSnapshots = fakeCalc;
  lib.GetAccelerationSnapshots = fakeAccel;
  lib.FreeCalculationSnapshots = fakeFree;
  lib.getGameDataNames = fakeNames;
  lib.getGameDataUnits = fakeUnits;
}

TEST(HostStatus, WordsFollowTheGameThroughItsLife) {
  fake = Fake{};
  Library lib;
  useFakes(lib);
  StatusMonitor m(lib);
  using namespace std::chrono_literals;
  auto t = StatusMonitor::Clock::time_point{} + 1h;
  struct Step {
    int gameId;
    bool ready;
    double value;  // slot 5
    std::chrono::milliseconds advance;
    StatusWord word;
    const char* line;
  } steps[] = {
      {-1, true, 0, 0ms, StatusWord::searching, "searching"},
      {1, false, 0, 500ms, StatusWord::connected, "connected X-Plane (id 1)"},
      {1, true, 1, 500ms, StatusWord::running, "running   X-Plane (id 1)  tick 2.00 ms"},
      {1, true, 2, 400ms, StatusWord::running, nullptr},
      {1, true, 2, 400ms, StatusWord::running, nullptr},  // unchanged for 400 ms
      {1, true, 2, 200ms, StatusWord::frozen, "frozen    X-Plane (id 1)  tick 2.00 ms"},
      {1, true, 3, 500ms, StatusWord::running, nullptr},
      {-1, true, 3, 500ms, StatusWord::dropped, "dropped"},
      {-1, true, 3, 500ms, StatusWord::searching, "searching"},
  };
  StatusWord previous = StatusWord::searching;
  for (const Step& s : steps) {
    fake.gameId = s.gameId;
    fake.values[5] = s.value;
    t += s.advance;
    const Status st = m.poll(s.ready, t);
    EXPECT_EQ(st.word, s.word) << statusName(s.word);
    EXPECT_EQ(st.changed, st.word != previous);
    if (s.line) {
      EXPECT_EQ(formatStatus(st), s.line);
    }
    // The tick length is shown only while frames are computed, never the
    // raw counter of a loop that is searching.
    if (st.word != StatusWord::running && st.word != StatusWord::frozen) {
      EXPECT_EQ(st.tickMs, 0.0);
    }
    previous = st.word;
  }
}

float axisOf(const std::vector<std::uint8_t>& f, int k) {
  float v;
  std::memcpy(&v, f.data() + 2 + 4 * k, 4);
  return v;
}

TEST(DeviceTest, FramesCarryOneAxisWithinTheRigLimits) {
  DeviceTestPlan p{2, 30, 1, 4, -25, 20};
  const auto f = deviceTestFrame(p, 12.5);
  EXPECT_EQ(f[0], 0xFC);
  EXPECT_EQ(f[1], 0xFC);
  EXPECT_EQ(f[34], 0x0A);
  EXPECT_EQ(f[35], 0x0D);
  const std::vector<std::uint8_t> v(f.begin(), f.end());
  for (int k = 0; k < 6; ++k) EXPECT_EQ(axisOf(v, k), k == 2 ? 12.5f : 0.0f) << k;
  for (int i = 26; i < 34; ++i) EXPECT_EQ(f[i], 0) << "belt and wind";
  const auto highFrame = deviceTestFrame(p, 31), lowFrame = deviceTestFrame(p, -31);
  const std::vector<std::uint8_t> high(highFrame.begin(), highFrame.end());
  const std::vector<std::uint8_t> low(lowFrame.begin(), lowFrame.end());
  EXPECT_EQ(axisOf(high, 2), 20.0f);
  EXPECT_EQ(axisOf(low, 2), -25.0f);
}

TEST(DeviceTest, SineIsFadedInAndOutOverOneSecond) {
  const DeviceTestPlan p{0, 2, 0.25, 6, -5, 5};
  EXPECT_EQ(deviceTestEnvelope(0, 6), 0.0);
  EXPECT_DOUBLE_EQ(deviceTestEnvelope(0.5, 6), 0.5);
  EXPECT_EQ(deviceTestEnvelope(1, 6), 1.0);
  EXPECT_EQ(deviceTestEnvelope(3, 6), 1.0);
  EXPECT_DOUBLE_EQ(deviceTestEnvelope(5.75, 6), 0.25);
  EXPECT_EQ(deviceTestEnvelope(6, 6), 0.0);
  EXPECT_EQ(deviceTestEnvelope(7, 6), 0.0);
  EXPECT_NEAR(deviceTestValue(p, 1.0), 2.0, 1e-12);  // a quarter period at full amplitude
  EXPECT_NEAR(deviceTestValue(p, 3.0), -2.0, 1e-12);
}

TEST(DeviceTest, PlansOutsideWhatARigTakesAreRefused) {
  const DeviceTestPlan good{1, 0.1, 0.5, 10, -1, 1};
  EXPECT_EQ(checkPlan(good), "");
  auto with = [&](auto change) {
    DeviceTestPlan p = good;
    change(p);
    return checkPlan(p);
  };
  EXPECT_NE(with([](auto& p) { p.axis = 6; }), "");
  EXPECT_NE(with([](auto& p) { p.amplitude = 0; }), "");
  EXPECT_NE(with([](auto& p) { p.amplitude = NAN; }), "");
  EXPECT_NE(with([](auto& p) { p.hz = 0; }), "");
  EXPECT_NE(with([](auto& p) { p.hz = 30; }), "");
  EXPECT_NE(with([](auto& p) { p.seconds = 1.5; }), "");
  EXPECT_NE(with([](auto& p) { p.limitMin = 2; }), "");
  EXPECT_NE(with([](auto& p) { p.limitMax = 1e39; }), "");
  // An amplitude past either limit would cut the sine into a square wave
  // against the end stops: refused, with the limits named.
  const struct {
    double amplitude, min, max;
  } past[] = {{999, -30, 30}, {1.5, -1, 2}, {2.5, -3, 2}, {1e39, -3e38, 3e38}};
  for (const auto& c : past) {
    const std::string why = with([&](auto& p) {
      p.amplitude = c.amplitude;
      p.limitMin = c.min;
      p.limitMax = c.max;
    });
    EXPECT_NE(why, "") << c.amplitude;
    if (c.amplitude < 1e30)
      EXPECT_NE(why.find("exceeds the rig limits of axis 1"), std::string::npos) << why;
  }
  EXPECT_EQ(checkPlan(DeviceTestPlan{2, 30, 1, 4, -30, 30}), "")
      << "the limit itself is the largest amplitude";
  EXPECT_NE(checkPlan(DeviceTestPlan{2, 999, 1, 4, -30, 30})
                .find("amplitude 999 exceeds the rig limits of axis 2 (-30 to 30)"),
            std::string::npos);
}

// The frames a fake link received, as the step bound reads them.
std::vector<link::testing::FrameOutputs> sentOutputs() {
  std::lock_guard<std::mutex> l(sentMutex);
  std::vector<link::testing::FrameOutputs> out;
  for (const auto& f : fake.sent) out.push_back(link::testing::frameOutputs(f.data()));
  return out;
}

// The rig holds the game's pose (surge, pitch, belt and wind up) when the
// test starts: every output glides to rest over the fade time before the
// sine starts from 0, and the step bound holds on every frame.
TEST(DeviceTest, StartsWithAGlideFromTheRigsLastFrameToRest) {
  fake = Fake{};
  FrameOutputs pose{0, 18.56, 0, 0, 0, -6, 255, 255};
  fake.lastQueued = outputsFrame(pose);
  Library lib;
  useFakes(lib);
  DeviceTestPlan plan{0, 5, 1, 2.2, -40, 40};
  std::vector<double> reported;
  DeviceTest test(lib, plan);
  test.run([&](double, double v) { reported.push_back(v); });
  const auto frames = sentOutputs();
  ASSERT_GT(frames.size(), 2000u) << "4 s of glide, 2.2 s of sine";
  const link::testing::FrameOutputs first = frames.front();
  for (std::size_t k = 0; k < 8; ++k)
    EXPECT_NEAR(first[k], pose[k], 1.0) << "starts from the pose, output " << k;
  // Rest before the sine: the frame where every output is 0 comes before
  // sway moves at all.
  std::size_t rest = 0;
  while (rest < frames.size() && frames[rest] != link::testing::FrameOutputs{}) ++rest;
  ASSERT_LT(rest, frames.size());
  for (std::size_t i = 0; i < rest; ++i)
    ASSERT_EQ(frames[i][0], 0.0) << "sway waits for rest, frame " << i;
  for (std::size_t i = rest; i < frames.size(); ++i)
    for (std::size_t k = 1; k < 8; ++k)
      ASSERT_EQ(frames[i][k], 0.0) << "frame " << i << " output " << k;
  // The glide over the engine's fade time (at most 10 ms of it a frame),
  // and on sway the sine's own slope over a frame up to 20 ms late.
  link::testing::StepBound bound{kDeviceTestRestSeconds * 1000, 10, {}};
  bound.live[0] = plan.amplitude * (6.2832 * plan.hz + 1) * 0.02;
  EXPECT_EQ(link::testing::stepBoundViolation(frames, bound), "");
  // What the host prints is what was sent: within the limits, never above
  // the amplitude.
  ASSERT_FALSE(reported.empty());
  for (double v : reported) EXPECT_LE(std::fabs(v), plan.amplitude);
}

TEST(DeviceTest, AStopDuringTheGlideToRestLeavesTheRigWhereItIs) {
  fake = Fake{};
  fake.lastQueued = outputsFrame({10, 0, 0, 0, 0, 0, 100, 0});
  Library lib;
  useFakes(lib);
  DeviceTest test(lib, {1, 1, 1, 10, -5, 5});
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    test.stop();
  });
  test.run();
  stopper.join();
  const auto frames = sentOutputs();
  ASSERT_GT(frames.size(), 50u);
  EXPECT_GT(frames.back()[0], 5.0) << "no jump to 0 after the stop";
  link::testing::StepBound bound{4000, 10, {}};
  bound.travel = link::testing::FrameOutputs{10, 0, 0, 0, 0, 0, 100, 0};  // the glide planned
  EXPECT_EQ(link::testing::stepBoundViolation(frames, bound), "");
}

TEST(DeviceTest, StopFromAnotherThreadFadesOutAndEndsOnZero) {
  fake = Fake{};
  Library lib;
  useFakes(lib);
  DeviceTest test(lib, {4, 1, 2, 60, -1, 1});
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    test.stop();
  });
  const auto start = std::chrono::steady_clock::now();
  const long accepted = test.run();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  stopper.join();
  EXPECT_TRUE(test.stopping());
  EXPECT_LT(took, 4.0) << "a stop ends a 60 s test after its fade-out";
  std::lock_guard<std::mutex> l(sentMutex);
  ASSERT_EQ(static_cast<long>(fake.sent.size()), accepted);
  ASSERT_GT(fake.sent.size(), 100u);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(axisOf(fake.sent.back(), k), 0.0f);
  // The fade-out is gradual: no step between frames bigger than the sine
  // itself can make in 2 ms at 2 Hz plus the fade (far below the amplitude).
  float maxStep = 0, peak = 0;
  for (std::size_t i = 1; i < fake.sent.size(); ++i) {
    maxStep = std::max(maxStep, std::fabs(axisOf(fake.sent[i], 4) - axisOf(fake.sent[i - 1], 4)));
    peak = std::max(peak, std::fabs(axisOf(fake.sent[i], 4)));
    for (int k = 0; k < 6; ++k)
      if (k != 4) {
        ASSERT_EQ(axisOf(fake.sent[i], k), 0.0f);
      }
  }
  EXPECT_GT(peak, 0.9f);
  EXPECT_LT(maxStep, 0.2f);
}

// A stall between two frames (here 125 ms, a quarter period of the 2 Hz
// sine, in the middle of the test at full amplitude) does not move the rig
// by what the sine would have moved meanwhile: the pattern carries on from
// where the rig was.
TEST(DeviceTest, AStallDoesNotJumpTheRig) {
  fake = Fake{};
  fake.stallAtFrame = 700;
  fake.stall = std::chrono::milliseconds(125);
  Library lib;
  useFakes(lib);
  DeviceTest test(lib, {4, 1, 2, 3, -1, 1});
  const auto start = std::chrono::steady_clock::now();
  test.run();
  const double took =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::lock_guard<std::mutex> l(sentMutex);
  ASSERT_GT(fake.sent.size(), 700u);
  float maxStep = 0;
  for (std::size_t i = 1; i < fake.sent.size(); ++i)
    maxStep = std::max(maxStep, std::fabs(axisOf(fake.sent[i], 4) - axisOf(fake.sent[i - 1], 4)));
  // 2 Hz at amplitude 1 moves at most 0.025 in a 2 ms frame.
  EXPECT_LT(maxStep, 0.1f);
  EXPECT_GE(took, 3.1) << "the stall's time is added to the test's";
}

// One tick's two records, built so that every value names its tick.
void addTicks(std::vector<double>& calc, std::vector<double>& accel, int from, int to) {
  for (int t = from; t < to; ++t) {
    for (int c = 0; c < kCueCount; ++c) calc.push_back(t + c / 100.0);
    for (int s = 0; s < kSlotCount; ++s) accel.push_back(t * 10.0 + s);
  }
}

TEST(Recorder, PairsTheHistoriesTickByTickWhenOneRunsAhead) {
  fake = Fake{};
  fake.gameId = 1;
  Library lib;
  useFakes(lib);
  const std::string path = ::testing::TempDir() + "rec.csv";
  Recorder rec(lib);
  std::string error;
  ASSERT_TRUE(rec.open(path, error)) << error;
  // Drain 1: 3 calculation records, 4 acceleration ones (a tick landed
  // between the two getters). Drain 2: the lagging one and 2 more.
  // Drain 3: a full history (150).
  std::vector<double> c1, a1, c2, a2, c3, a3;
  addTicks(c1, a1, 0, 3);
  addTicks(c2, a2, 3, 6);
  a1.insert(a1.end(), a2.begin(), a2.begin() + kSlotCount);
  a2.erase(a2.begin(), a2.begin() + kSlotCount);
  addTicks(c3, a3, 6, 156);
  fake.calcBatches = {c1, c2, c3};
  fake.accelBatches = {a1, a2, a3};
  rec.drain();
  EXPECT_EQ(rec.rows(), 3);
  rec.drain();
  EXPECT_EQ(rec.rows(), 6);
  EXPECT_EQ(rec.overflows(), 0);
  rec.drain();
  EXPECT_EQ(rec.overflows(), 1) << "a full history may have lost ticks";
  ASSERT_TRUE(rec.close());
  EXPECT_EQ(rec.rows(), 156);

  std::ifstream in(path);
  std::string header;
  std::getline(in, header);
  std::string cues;
  for (int c = 0; c < kCueCount; ++c) cues += ",cue" + std::to_string(c);
  EXPECT_EQ(header,
            "tick,game_id,lateral_speed,lateral_accel,lateral_accel_g,longitu_speed" + cues);
  // The units of the game the rows come from, the cues in rig units.
  std::string units;
  std::getline(in, units);
  std::string cueUnits;
  for (int c = 0; c < kCueCount; ++c) cueUnits += ",rig units";
  EXPECT_EQ(units, "unit,,km/h,m/s^2,m/s^2,m/s" + cueUnits);
  std::string line;
  int tick = 0;
  while (std::getline(in, line)) {
    std::vector<double> f;
    std::size_t b = 0;
    for (;;) {
      const std::size_t c = line.find(',', b);
      f.push_back(std::strtod(line.substr(b, c - b).c_str(), nullptr));
      if (c == std::string::npos) break;
      b = c + 1;
    }
    ASSERT_EQ(f.size(), 2u + 4 + kCueCount) << line;
    EXPECT_EQ(f[0], tick);
    EXPECT_EQ(f[1], 1);
    EXPECT_EQ(f[2], tick * 10.0 + 1) << "slot 1 of the same tick";
    EXPECT_EQ(f[5], tick * 10.0 + 4) << "slot 4 of the same tick";
    EXPECT_FLOAT_EQ(f[6], tick);
    EXPECT_FLOAT_EQ(f[6 + 22], tick + 0.22f);
    ++tick;
  }
  EXPECT_EQ(tick, 156);
}

TEST(Plot, OnePathPerChannelWithAxesAndLegend) {
  Recording rec;
  rec.columns = {"tick", "game_id", "pitch_position", "cue0", "cue5"};
  for (int t = 0; t < 5000; ++t)
    rec.rows.push_back(
        {double(t), 1, std::sin(t * 0.01) * 10, t * 0.001, t % 500 == 0 ? NAN : -1.0});
  std::string svg, error;
  ASSERT_TRUE(plotSvg(rec, {{"pitch_position", "cue5"}, "flight", 0.002}, svg, error)) << error;
  const std::regex path("<path data-channel=\"([a-z_0-9]+)\"");
  std::vector<std::string> drawn;
  for (auto it = std::sregex_iterator(svg.begin(), svg.end(), path); it != std::sregex_iterator();
       ++it)
    drawn.push_back((*it)[1]);
  EXPECT_EQ(drawn, (std::vector<std::string>{"pitch_position", "cue5"}));
  EXPECT_NE(svg.find(">time (s)<"), std::string::npos);
  EXPECT_NE(svg.find("pitch_position (deg)"), std::string::npos);
  EXPECT_NE(svg.find("cue5 pitch (rig units)"), std::string::npos);
  EXPECT_NE(svg.find(">10<"), std::string::npos) << "time axis reaches 10 s";
  EXPECT_LT(svg.size(), 200000u) << "5000 ticks are thinned to the plot's width";

  EXPECT_FALSE(plotSvg(rec, {{"nosuch"}, "", 0.002}, svg, error));
  EXPECT_EQ(error, "no channel 'nosuch' in the recording");
  Recording empty;
  empty.columns = rec.columns;
  EXPECT_FALSE(plotSvg(empty, {}, svg, error));
}

// A recording's own units row labels its channels (a game's rad/s rates
// included); an older file without one gets the convention's units from
// the names, the accelerations with gravity in m/s^2, not g.
TEST(Plot, UnitsComeFromTheUnitsRowOrForOlderFilesFromTheNames) {
  const std::string path = ::testing::TempDir() + "units.csv";
  struct Case {
    const char* text;
    const char* legend[2];
  } cases[] = {
      {"tick,game_id,vertica_accel_g,yaw_speed,cue3\nunit,,m/s^2,rad/s,rig "
       "units\n0,10,9.8,0.1,1\n1,10,9.8,0.2,2\n",
       {"vertica_accel_g (m/s^2)", "yaw_speed (rad/s)"}},
      {"tick,game_id,vertica_accel_g,yaw_speed,cue3\n0,7,9.8,0.1,1\n1,7,9.8,0.2,2\n",
       {"vertica_accel_g (m/s^2)", "yaw_speed (deg/s)"}},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    Recording rec;
    std::string error, svg;
    ASSERT_TRUE(readRecording(path, rec, error)) << error;
    ASSERT_EQ(rec.rows.size(), 2u) << "the units row is no row of values";
    ASSERT_TRUE(plotSvg(rec, {{"vertica_accel_g", "yaw_speed", "cue3"}, "", 0.002}, svg, error))
        << error;
    for (const char* l : c.legend) EXPECT_NE(svg.find(l), std::string::npos) << l << "\n" << c.text;
    EXPECT_NE(svg.find("cue3 yaw (rig units)"), std::string::npos);
  }
}

TEST(Plot, MalformedRecordingsNameTheirLine) {
  const std::string path = ::testing::TempDir() + "bad.csv";
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"tick,game_id,a\n0,1,2\n1,1\n", ":3: 2 fields, the header has 3"},
      {"tick,game_id,a\n0,1,x\n", ":2: bad number 'x' in column a"},
      {"tick,game_id,a\nunit,\n0,1,2\n", ":2: 2 units, the header has 3"},
      {"tick,game_id,a\n0,1,2\nunit,,m\n", ":3: bad number 'unit' in column tick"},
      {"time,a\n0,1\n", ":1: not a recording (the header must begin with tick)"},
      {"", ": empty file"},
  };
  for (const Case& c : cases) {
    std::ofstream(path, std::ios::trunc) << c.text;
    Recording rec;
    std::string error;
    EXPECT_FALSE(readRecording(path, rec, error));
    EXPECT_EQ(error, path + c.error);
  }
}

}  // namespace
}  // namespace vr::host
