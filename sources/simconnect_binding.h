#pragma once
// The SimConnect client library of Microsoft Flight Simulator 2020/2024,
// loaded at run time: "SimConnect.dll" on Windows (the simulator installs
// it; we ship none), "libSimConnect.so" elsewhere, where only our test
// double exists. No SDK header is used: the six calls and the parts of the
// dispatch records we read are declared here from their documented shape.
// A missing library or a missing call makes every open fail, so the game is
// simply not detected.
//
// The calls are HRESULT-style: negative means failure. Handles and records
// are opaque pointers; records are read only through simconnect_records.h,
// within the size the dispatch call reports.
#include <cstdint>
#include <string>

#include "platform/dynamic_library.h"

namespace vr::sources {

using SimResult = std::int32_t;  // HRESULT: a 32-bit LONG on Windows

inline constexpr std::int32_t kSimDatumInt64 = 2;
inline constexpr std::int32_t kSimDatumFloat64 = 4;
inline constexpr std::uint32_t kSimUnusedDatum = 0xFFFFFFFFu;  // "datum id -1"
inline constexpr std::int32_t kSimPeriodSimFrame = 3;

using SimConnectOpenFn = SimResult (*)(void** handle, const char* name, void* window,
                                       std::uint32_t userEventWin32, void* eventHandle,
                                       std::uint32_t configIndex);
using SimConnectCloseFn = SimResult (*)(void* handle);
using SimConnectAddToDataDefinitionFn = SimResult (*)(void* handle, std::uint32_t defineId,
                                                      const char* datumName, const char* unitsName,
                                                      std::int32_t datumType, float epsilon,
                                                      std::uint32_t datumId);
using SimConnectRequestDataOnSimObjectFn =
    SimResult (*)(void* handle, std::uint32_t requestId, std::uint32_t defineId,
                  std::uint32_t objectId, std::int32_t period, std::uint32_t flags,
                  std::uint32_t origin, std::uint32_t interval, std::uint32_t limit);
using SimConnectSubscribeToSystemEventFn = SimResult (*)(void* handle, std::uint32_t eventId,
                                                         const char* eventName);
using SimConnectGetNextDispatchFn = SimResult (*)(void* handle, void** record, std::uint32_t* size);

// The loaded library and its six calls. Used by the game-source thread only.
class SimConnectBinding {
 public:
  explicit SimConnectBinding(std::string fileName = platform::libraryFileName("SimConnect"))
      : fileName_(std::move(fileName)) {}

  // Loads the library unless loaded already and resolves the six calls;
  // false (and nothing resolved) when the file or any call is missing. A
  // failed load is tried again next time: the simulator may be installed
  // while the engine runs.
  bool load();
  bool loaded() const { return open != nullptr; }
  // Torn down while our own library unloads (or the process exits): the
  // SimConnect library stays loaded, since unloading another library from
  // there is not safe on Windows; the process lets it go.
  ~SimConnectBinding() { library_.abandon(); }
  const std::string& fileName() const { return fileName_; }

  SimConnectOpenFn open = nullptr;
  SimConnectCloseFn close = nullptr;
  SimConnectAddToDataDefinitionFn addToDataDefinition = nullptr;
  SimConnectRequestDataOnSimObjectFn requestDataOnSimObject = nullptr;
  SimConnectSubscribeToSystemEventFn subscribeToSystemEvent = nullptr;
  SimConnectGetNextDispatchFn getNextDispatch = nullptr;

 private:
  std::string fileName_;
  platform::DynamicLibrary library_;
};

// The process-wide binding both SimConnect readers use. Created on first
// use (before the engine's readers, so it outlives them) and destroyed with
// our library; the SimConnect library it loaded stays with the process.
SimConnectBinding& processSimConnect();

}  // namespace vr::sources
