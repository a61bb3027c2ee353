#include "sources/simconnect_binding.h"

namespace vr::sources {

namespace {

template <typename Fn>
bool resolve(const platform::DynamicLibrary& lib, const char* name, Fn& out) {
  out = reinterpret_cast<Fn>(lib.symbol(name));
  return out != nullptr;
}

}  // namespace

bool SimConnectBinding::load() {
  if (loaded()) return true;
  if (!library_.open(fileName_)) return false;
  SimConnectOpenFn o = nullptr;
  const bool all = resolve(library_, "SimConnect_Open", o) &&
                   resolve(library_, "SimConnect_Close", close) &&
                   resolve(library_, "SimConnect_AddToDataDefinition", addToDataDefinition) &&
                   resolve(library_, "SimConnect_RequestDataOnSimObject", requestDataOnSimObject) &&
                   resolve(library_, "SimConnect_SubscribeToSystemEvent", subscribeToSystemEvent) &&
                   resolve(library_, "SimConnect_GetNextDispatch", getNextDispatch);
  if (!all) {
    close = nullptr;
    addToDataDefinition = nullptr;
    requestDataOnSimObject = nullptr;
    subscribeToSystemEvent = nullptr;
    getNextDispatch = nullptr;
    library_.close();
    return false;
  }
  open = o;  // set last: loaded() means every call is there
  return true;
}

// Every SimConnectReader takes it as it is constructed, so it is built
// before (and destroyed after) the engine that holds the readers.
SimConnectBinding& processSimConnect() {
  static SimConnectBinding binding;
  return binding;
}

}  // namespace vr::sources
