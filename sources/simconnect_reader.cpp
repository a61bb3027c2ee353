/*
 * Turns the records SimConnect queues into the channels of a GameData. A probe opens the
 * connection, setUp registers the definition, the per-frame request and the event subscriptions on
 * it, and each read drains the queue through decodeSimConnectRecord, then updates the time frame
 * and adds gravity. The steps share handle_: while it is null, setUp and read return false without
 * calling the library. They must run in the order connect, setUp, read.
 */
#include "sources/simconnect_reader.h"

#include "sources/gravity.h"

namespace vr::sources {

namespace {

struct Datum {
  const char* name;
  const char* unit;
  std::int32_t type;
};

// Definition 0, in the order the values arrive in an object data record.
constexpr Datum kDefinition[kSimDataValues] = {
    {"ACCELERATION BODY X", "meter per second squared", kSimDatumFloat64},
    {"ACCELERATION BODY Y", "meter per second squared", kSimDatumFloat64},
    {"ACCELERATION BODY Z", "meter per second squared", kSimDatumFloat64},
    {"ROTATION ACCELERATION BODY X", "radians per second squared", kSimDatumFloat64},
    {"ROTATION ACCELERATION BODY Y", "radians per second squared", kSimDatumFloat64},
    {"ROTATION ACCELERATION BODY Z", "radians per second squared", kSimDatumFloat64},
    {"VELOCITY BODY X", "meter per second", kSimDatumFloat64},
    {"VELOCITY BODY Y", "meter per second", kSimDatumFloat64},
    {"VELOCITY BODY Z", "meter per second", kSimDatumFloat64},
    {"ROTATION VELOCITY BODY X", "radians per second", kSimDatumFloat64},
    {"ROTATION VELOCITY BODY Y", "radians per second", kSimDatumFloat64},
    {"ROTATION VELOCITY BODY Z", "radians per second", kSimDatumFloat64},
    {"PLANE HEADING DEGREES TRUE", "radians", kSimDatumFloat64},
    {"PLANE BANK DEGREES", "radians", kSimDatumFloat64},
    {"PLANE PITCH DEGREES", "radians", kSimDatumFloat64},
    {"GEAR IS ON GROUND", "Bool", kSimDatumInt64},
    {"SIM ON GROUND", "Bool", kSimDatumInt64},
};

struct Subscription {
  std::uint32_t id;
  const char* name;
};

constexpr Subscription kSubscriptions[] = {
    {kSimEventCrashed, "Crashed"}, {kSimEventQuit, "Quit"}, {kSimEventSimStart, "SimStart"},
    {kSimEventSimStop, "SimStop"}, {kSimEventSim, "Sim"},
};

}  // namespace

SimConnectReader::~SimConnectReader() { close(); }

bool SimConnectReader::probe() {
  if (connect(kSimConnectClientName) && anyRunning(game().executables)) return true;
  close();
  return false;
}

bool Msfs2024Reader::probe() {
  if (hasConnection()) return false;
  return connect(kSimConnectClientName) && anyRunning(game().executables);
}

bool SimConnectReader::connect(const char* clientName) {
  // Without this a second connect would overwrite the handle and leave the old connection open
  // with nothing to close it.
  if (handle_) close();
  if (!binding->load()) return false;
  void* h = nullptr;
  lastResult = binding->open(&h, clientName, nullptr, 0, nullptr, 0);
  // A null handle counts as a failure even when the result does not, so handle_ is set only to
  // something the later calls can use.
  if (lastResult < 0 || !h) return false;
  handle_ = h;
  return true;
}

bool SimConnectReader::setUp() {
  if (!handle_) return false;
  // The order of these calls fixes where each value lands: entry 13, the bank angle, is read at 40
  // + 8 * 13 = 144. Moving an entry means changing the indices in applyObjectData too.
  for (const Datum& d : kDefinition)
    lastResult =
        binding->addToDataDefinition(handle_, 0, d.name, d.unit, d.type, 0.0f, kSimUnusedDatum);
  // The request id must stay 0, as the decoder ignores object data of any other request.
  lastResult = binding->requestDataOnSimObject(handle_, 0, 0, 0, kSimPeriodSimFrame, 0, 0, 0, 0);
  // Only the last subscription's result decides; an earlier failure (a
  // variable the simulator does not know, say) leaves a usable connection.
  for (const Subscription& s : kSubscriptions)
    lastResult = binding->subscribeToSystemEvent(handle_, s.id, s.name);
  if (lastResult == 0) return true;
  close();
  return false;
}

void SimConnectReader::close() {
  // The handle is cleared below in either case, so a second close makes no library call.
  if (handle_ && binding->loaded()) lastResult = binding->close(handle_);
  handle_ = nullptr;
}

bool SimConnectReader::read(base::GameData& gameData) {
  data = &gameData;
  if (!handle_) return false;
  for (int taken = 0; taken < kSimMaxRecordsPerRead; ++taken) {
    void* record = nullptr;
    std::uint32_t size = 0;
    lastResult = binding->getNextDispatch(handle_, &record, &size);
    if (lastResult < 0) break;  // queue empty
    // A null record becomes an empty span, which the decoder ignores as too short; the loop then
    // goes on to the next record.
    const std::span<const std::uint8_t> bytes =
        record ? std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(record), size)
               : std::span<const std::uint8_t>();
    const SimRecordAction action = decodeSimConnectRecord(bytes, gameData, groundState);
    // Only the drain ends here; the time frame and gravity steps still run and the call returns
    // true.
    if (action == SimRecordAction::exception) break;  // later records wait for the next call
    if (action == SimRecordAction::quit) {
      // Values from records taken earlier in this call stay in gameData, but the time frame and
      // gravity steps are skipped.
      close();
      return false;
    }
  }
  updateTimeFrame(stopwatch, gameData);
  // Comes after the drain so that gravity is split by the newest roll and pitch, or by the ones
  // already held when no record came.
  addGravity(gameData);
  return true;
}

}  // namespace vr::sources
