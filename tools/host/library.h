#pragma once
// The engine library as a host sees it: loaded by name at run time
// (LoadLibrary / dlopen through platform/) and every plain export resolved
// into a typed function pointer. The pointer types come from the public
// header, so a signature change there is a compile error here.
//
// The pointers are plain members: tests of the host's parts fill them with
// fakes instead of loading the library.
#include <string>
#include <vector>

#include "include/vellorapid.h"
#include "platform/dynamic_library.h"

namespace vr::host {

// Every plain export of the library, in the order of the export list.
#define VR_HOST_EXPORTS(X)                                                                         \
  X(getVellorapidVersion)                                                                          \
  X(setLogCallback) X(setConsoleOutput) X(startGamesource_Thread) X(stopGamesource_Thread) X(      \
      setTimerPrecision) X(setMotionsystemready) X(getGameDataCount) X(getGameData)                \
      X(getGameDataNames) X(getGameDataUnits) X(getOutputData) X(getGameTimeFrame) X(getGameID) X( \
          getGameName) X(setForzaPort) X(setGranTurismoAddress) X(getMotionDataTimeFrame)          \
          X(sendMessagemmf) X(autoMessagemmf) X(readMessagemmf) X(newMessagemmf) X(isConnected) X( \
              startMMFtoSerial_Thread) X(stopMMFtoSerial_Thread) X(pauseInterface)                 \
              X(resumeInterface) X(isInterfaceRunning) X(enableAutoconnect) X(disableAutoconnect)  \
                  X(setStandartPort) X(getOutputTimeFrame) X(getLastQueuedFrame) X(setUDPport)     \
                      X(startUPDListenThread) X(setMulticastAddr) X(startUPDMulticastSenderThread) \
                          X(setcheckFilterstring) X(getFilterError) X(setActiveAxis)               \
                              X(setBelt_Mix) X(getactiveProfil) X(getProfilAirTransitionStatus)    \
                                  X(getProfilGrdTransitionStatus) X(getMotionCueData)              \
                                      X(getTransitionStatus) X(SetInputDofLimitValue) X(           \
                                          SetRigDofLimitValue) X(GetCalculationSnapshots)          \
                                          X(GetAccelerationSnapshots) X(FreeCalculationSnapshots)  \
                                              X(FreeAccelerationSnapshots) X(GetPositionSnapshot)  \
                                                  X(activateMotionCancel) X(setFilterMotionCancel) \
                                                      X(setGainMotionCancel)                       \
                                                          X(setRigPoseAxisScale) X(initWindSerial)

struct Library {
#define VR_HOST_POINTER(name) decltype(&::name) name = nullptr;
  VR_HOST_EXPORTS(VR_HOST_POINTER)
#undef VR_HOST_POINTER

  // Loads `fileName` (default: the library's name on this system,
  // "vellorapid.dll" or "libvellorapid.so") and resolves every export.
  // False with a one-line reason when the file cannot be loaded or an
  // export is missing; then no pointer is set.
  bool open(std::string& error, const std::string& fileName = defaultFileName());
  // Unloads. Stop the game-source loop and the link first.
  void close();
  bool isOpen() const { return lib_.isOpen(); }

  static std::string defaultFileName();
  // The number of exports resolved by open (every plain export of the
  // export list when it succeeded).
  static int exportCount();

 private:
  platform::DynamicLibrary lib_;
};

}  // namespace vr::host
