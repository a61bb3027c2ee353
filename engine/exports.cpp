// Every extern "C" export of the library: thin shims over the engine and the
// subsystems. No exception may cross a plain export (it would terminate a C
// host), so each shim catches what the call below it may throw.
#include <cstring>
#include <exception>
#include <system_error>

#include "base/console.h"
#include "base/error_log.h"
#include "base/game_data.h"
#include "engine/motion_engine.h"
#include "include/vellorapid.h"
#include "link/host_messages.h"
#include "link/interface_loop.h"
#include "link/link_state.h"
#include "wind/wind_output.h"
#include "net/listen_thread.h"
#include "net/multicast_sender.h"
#include "sources/forza_reader.h"
#include "sources/gran_turismo_reader.h"

using vr::engine::MotionEngine;

namespace {

template <class F, class R>
R guarded(R fallback, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return fallback;
  }
}

template <class F>
void guarded(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

MotionEngine& engine() { return MotionEngine::instance(); }

// The process-wide controller link, which the link and network exports work
// on; built at load, never by the engine.
vr::link::LinkState& linkState() { return vr::link::processLinkState(); }

// getFilterError's text: the reason for the calling thread's last refused
// setcheckFilterstring, empty after an accepted one. A plain array, so no
// destructor runs at thread exit or at unload (a thread_local string's
// would, from a library that may be gone by then).
constexpr std::size_t kFilterErrorBytes = 512;
thread_local char filterError[kFilterErrorBytes] = {};

void keepFilterError(const std::string& text) {
  const std::size_t n = text.size() < kFilterErrorBytes - 1 ? text.size() : kFilterErrorBytes - 1;
  std::memcpy(filterError, text.data(), n);
  filterError[n] = '\0';
}

#define VR_STRINGIFY2(x) #x
#define VR_STRINGIFY(x) VR_STRINGIFY2(x)
constexpr const char kVersion[] = VR_STRINGIFY(VELLORAPID_VERSION_MAJOR) "." VR_STRINGIFY(
    VELLORAPID_VERSION_MINOR) "." VR_STRINGIFY(VELLORAPID_VERSION_PATCH);

}  // namespace

extern "C" {

// ---- the library itself

const char* getVellorapidVersion(void) { return kVersion; }

void setLogCallback(void (*callback)(int level, const char* line)) {
  guarded([&] { vr::base::setConsoleSink(callback); });
}

void setConsoleOutput(int on) {
  guarded([&] { vr::base::setConsoleOutput(on != 0); });
}

// ---- engine core

void startGamesource_Thread(void) {
  guarded([] {
    if (!engine().startGamesourceThread()) {
      vr::base::ErrorLog log;
      log.error("Unable to create the game-source thread: resource temporarily unavailable");
    }
  });
}

void stopGamesource_Thread(void) {
  guarded([] { engine().stopGamesourceThread(); });
}

void setTimerPrecision(int precision) {
  guarded([&] { engine().setTimerPrecision(precision); });
}

void setMotionsystemready(int ready) {
  guarded([&] { engine().setMotionsystemready(ready); });
}

int getGameDataCount(void) {
  return guarded(0, [] {
    (void)engine();
    return vr::base::kChannelNames;
  });
}

void getGameData(double** data, int* count) {
  guarded([&] {
    *data = engine().gameSources.data.values;
    *count = vr::base::kValueSlots;
  });
}

void getGameDataNames(const char* const** names, int* count) {
  guarded([&] {
    (void)engine();
    *names = vr::base::channelNames;
    *count = vr::base::kValueSlots;
  });
}

void getGameDataUnits(const char* const** units, int* count) {
  guarded([&] {
    const int id = engine().gameSources.getGameID();
    *units = vr::base::channelUnitTable(id);
    *count = vr::base::kValueSlots;
  });
}

void getOutputData(unsigned char* frame36) {
  guarded([&] {
    MotionEngine& e = engine();
    if (frame36) std::memcpy(frame36, e.controllerFrame, sizeof e.controllerFrame);
  });
}

double getGameTimeFrame(void) {
  return guarded(0.0, [] { return engine().gameSources.data.timeFrame; });
}

int getGameID(void) {
  return guarded(-1, [] { return engine().gameSources.getGameID(); });
}

void getGameName(char* buffer21) {
  guarded([&] {
    if (buffer21) engine().gameSources.gameName(buffer21);
  });
}

int setForzaPort(int port) {
  return guarded(0, [&] {
    auto& forza = engine().gameSources.readerAs<vr::sources::ForzaReader>(vr::sources::kForza);
    return forza.setPort(port) ? 1 : 0;
  });
}

int setGranTurismoAddress(const char* ipv4) {
  return guarded(0, [&] { return vr::sources::setGranTurismoAddress(ipv4) ? 1 : 0; });
}

double getMotionDataTimeFrame(void) {
  return guarded(0.0, [] { return engine().loopStopwatch.intervalMs(); });
}

// ---- controller link: host messages (process-wide link state, never the engine)

int sendMessagemmf(const unsigned char* data, int count) {
  return guarded(-1, [&] { return vr::link::sendMessage(linkState(), data, count); });
}

int autoMessagemmf(const char* text) {
  return guarded(0, [&] {
    return vr::link::autoMessage(linkState(), reinterpret_cast<const unsigned char*>(text));
  });
}

int readMessagemmf(unsigned char* buffer4096) {
  return guarded(0, [&] { return vr::link::readMessage(linkState(), buffer4096); });
}

int newMessagemmf(void) {
  return guarded(0, [] { return vr::link::newMessage(linkState()); });
}

int isConnected(void) {
  return guarded(0, [] { return vr::link::isConnected(linkState()); });
}

// ---- controller link: the interface loop (runs on the calling host thread)

int startMMFtoSerial_Thread(void) {
  return guarded(1, [] { return vr::link::startInterface(linkState()); });
}

void stopMMFtoSerial_Thread(void) {
  guarded([] { vr::link::stopInterface(linkState()); });
}

int pauseInterface(void) {
  return guarded(1, [] { return vr::link::pauseInterface(linkState()); });
}

int resumeInterface(void) {
  return guarded(0, [] { return vr::link::resumeInterface(linkState()); });
}

int isInterfaceRunning(void) {
  return guarded(0, [] { return vr::link::isInterfaceRunning(linkState()); });
}

int enableAutoconnect(void) {
  return guarded(1, [] { return vr::link::enableAutoconnect(linkState()); });
}

int disableAutoconnect(void) {
  return guarded(1, [] { return vr::link::disableAutoconnect(linkState()); });
}

int setStandartPort(const char* port) {
  return guarded(0, [&] { return vr::link::setStandartPort(linkState(), port); });
}

double getOutputTimeFrame(void) {
  return guarded(0.0, [] { return vr::link::getOutputTimeFrame(linkState()); });
}

void getLastQueuedFrame(unsigned char* frame36) {
  guarded([&] {
    if (frame36 != nullptr) (void)linkState().lastQueuedFrame.copy(frame36);
  });
}

// ---- network services (process-wide link state, never the engine)

void setUDPport(uint16_t port) {
  guarded([&] { vr::net::setUDPport(linkState(), port); });
}

// A thread the system refuses to create is logged here: the exception must
// not reach a C host.
void startUPDListenThread(void) {
  guarded([] {
    try {
      vr::net::startListenThread(linkState());
    } catch (const std::system_error&) {
      vr::base::ErrorLog log;
      log.error("Unable to create the UDP listen thread: resource temporarily unavailable");
    }
  });
}

void setMulticastAddr(const char* address) {
  guarded([&] { vr::net::setMulticastAddr(address); });
}

void startUPDMulticastSenderThread(void) {
  guarded([] {
    try {
      vr::net::startMulticastSenderThread(linkState());
    } catch (const std::system_error&) {
      vr::base::ErrorLog log;
      log.error("Unable to create the multicast sender thread: resource temporarily unavailable");
    }
  });
}

// ---- profiles, cue computation, output fade

int setcheckFilterstring(int profile, int axis, const char* filter) {
  filterError[0] = '\0';
  return guarded(0, [&] {
    auto ctx = engine().cueContext();
    vr::cueing::FilterError why;
    if (vr::cueing::installFilterString(ctx, profile, axis, filter, &why)) return 1;
    keepFilterError(why.text());
    return 0;
  });
}

const char* getFilterError(void) { return filterError; }

void setActiveAxis(int profile, int axis, int active) {
  guarded([&] {
    auto ctx = engine().cueContext();
    vr::cueing::setActiveAxis(ctx, profile, axis, active);
  });
}

void setBelt_Mix(int profile, int index, double value) {
  guarded([&] { vr::cueing::setBeltMix(engine().cueContext().profiles, profile, index, value); });
}

int getactiveProfil(void) {
  return guarded(0, [] { return static_cast<int>(engine().transition.activeProfile.load()); });
}

double getProfilAirTransitionStatus(void) {
  return guarded(0.0,
                 [] { return vr::cueing::weightPercent(engine().transition.airWeight.load()); });
}

double getProfilGrdTransitionStatus(void) {
  return guarded(0.0,
                 [] { return vr::cueing::weightPercent(engine().transition.groundWeight.load()); });
}

void getMotionCueData(int which, double** data, int* count) {
  guarded([&] {
    double* array = vr::cueing::cueArray(engine().gameSources.data, which);
    if (array == nullptr) return;  // unknown which: both outputs untouched
    if (data) *data = array;
    if (count) *count = vr::base::kAxes;
  });
}

double getTransitionStatus(void) {
  return guarded(0.0, [] { return vr::cueing::fadePercent(engine().fade); });
}

void SetInputDofLimitValue(unsigned int axis, double min, double max) {
  guarded([&] { vr::cueing::setInputDofLimit(engine().inputLimits, axis, min, max); });
}

void SetRigDofLimitValue(int axis, double min, double max) {
  guarded([&] { engine().setRigDofLimit(axis, min, max); });
}

// ---- snapshots

double* GetCalculationSnapshots(int* count) {
  return guarded(static_cast<double*>(nullptr), [&]() -> double* {
    if (count == nullptr) return nullptr;  // nowhere to report: leave the history as it is
    MotionEngine& e = engine();
    return static_cast<double*>(
        vr::cueing::takeSnapshots(e.calculationHistory, e.calculationHistoryLock, count));
  });
}

double* GetAccelerationSnapshots(int* count) {
  return guarded(static_cast<double*>(nullptr), [&]() -> double* {
    if (count == nullptr) return nullptr;
    MotionEngine& e = engine();
    return static_cast<double*>(
        vr::cueing::takeSnapshots(e.accelerationHistory, e.accelerationHistoryLock, count));
  });
}

// Releases either getter's block; never touches the engine.
void FreeCalculationSnapshots(void* snapshots) { vr::cueing::freeSnapshots(snapshots); }

// One entry point under two names. The Windows export list maps the second
// name onto the first; this alias gives the Linux library the same single
// address.
void FreeAccelerationSnapshots(void* snapshots) __attribute__((alias("FreeCalculationSnapshots")));

double* GetPositionSnapshot(void) {
  return guarded(static_cast<double*>(nullptr), [] { return engine().positionSnapshot.v; });
}

// ---- rig pose for motion cancellation

void activateMotionCancel(bool on) {
  // Only the low byte of the argument counts; a host may pass any non-zero
  // byte, which is not a valid C++ bool, so it is read as a byte.
  unsigned char low = 0;
  std::memcpy(&low, &on, 1);
  guarded([&] {
    MotionEngine& e = engine();
    vr::cueing::activateMotionCancel(e.rigPose, e.motionCancelActive, low != 0);
  });
}

int setFilterMotionCancel(double value) {
  return guarded(0, [&] {
    MotionEngine& e = engine();
    return vr::cueing::setFilterMotionCancel(e.rigPose, e.motionCancelActive, value);
  });
}

int setGainMotionCancel(double value) {
  return guarded(0, [&] {
    MotionEngine& e = engine();
    return vr::cueing::setGainMotionCancel(e.rigPose, e.motionCancelActive, value);
  });
}

int setRigPoseAxisScale(int axis, double factor) {
  return guarded(0,
                 [&] { return vr::cueing::setRigPoseAxisScale(engine().rigPose, axis, factor); });
}

// ---- wind output

bool initWindSerial(const vr_wchar* port, int baud, const vr_wchar* format,
                    unsigned int intervalMs) {
  static_assert(sizeof(vr_wchar) == sizeof(char16_t), "UTF-16 text");
  return guarded(false, [&] {
    return vr::wind::initWindSerial(engine().windOutput, reinterpret_cast<const char16_t*>(port),
                                    baud, reinterpret_cast<const char16_t*>(format), intervalMs);
  });
}

}  // extern "C"
