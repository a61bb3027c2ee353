#pragma once
// The channel between our SimConnect test double (loaded inside the
// engine's process, where the engine expects the simulator's client
// library) and whoever plays the simulator: a test in the same process or
// gamesim in another. It is a named shared-memory block, so it works the
// same natively and under Wine:
//   - the simulator side creates the block; while it exists the double's
//     SimConnect_Open succeeds, as the real one does while the simulator
//     runs (on Linux the name goes away when its creator closes it);
//   - the simulator publishes raw dispatch records into a ring; every
//     connection the double opened hands them out in order through
//     SimConnect_GetNextDispatch, starting with those published after its
//     open, and fails the call when none is waiting;
//   - the double writes one text line per call it receives into a log the
//     simulator side reads back, so tests can check the engine's set-up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/shared_memory.h"

namespace vr::simdouble {

inline constexpr char kBlockName[] = "Local\\VellorapidSimConnectDouble";
inline constexpr std::uint32_t kMagic = 0x43535256;  // "VRSC"
inline constexpr std::uint32_t kSlots = 128;
inline constexpr std::uint32_t kSlotBytes = 248;
inline constexpr std::uint32_t kLogBytes = 16384;
inline constexpr std::int32_t kNoFailure = -1;

// Plain fields, accessed across processes through std::atomic_ref.
struct Slot {
  std::uint32_t sequence;  // index of the record held
  std::uint32_t size;      // the size GetNextDispatch reports
  std::uint8_t bytes[kSlotBytes];
};

struct Block {
  std::uint32_t magic;
  std::uint32_t published;          // records published so far
  std::int32_t refuseOpen;          // non-zero: SimConnect_Open fails
  std::int32_t failSubscribeEvent;  // this event id's subscription fails; -1 none
  std::uint32_t logLength;
  std::uint32_t reserved[11];
  Slot ring[kSlots];
  char log[kLogBytes];
};

// The simulator's side of the channel (tests, gamesim).
class SimHost {
 public:
  // Creates the block (or opens one left by another simulator of ours).
  bool create();
  void close();
  bool isOpen() const { return block_ != nullptr; }
  // The block was already there (another simulator of ours, or on Linux one
  // left by a process that was killed before it could remove the name).
  bool foundExisting() const { return memory_.alreadyExisted(); }

  // Publishes one dispatch record of `size` bytes; at most kSlotBytes.
  // The size may be smaller than the record's kind needs: that is how
  // tests show a short record.
  void publish(const void* record, std::uint32_t size);
  void publish(const std::vector<std::uint8_t>& record) {
    publish(record.data(), static_cast<std::uint32_t>(record.size()));
  }

  void setRefuseOpen(bool refuse);
  void setFailSubscribe(std::int32_t eventId);
  // The double's call log since the last clear, one line per call.
  std::string callLog() const;
  void clearLog();

 private:
  platform::SharedMemory memory_;
  Block* block_ = nullptr;
};

// The simulator's state in the units of data definition 0.
struct AircraftState {
  double accelBody[3] = {};        // m/s^2: X lateral, Y vertical, Z longitudinal
  double rotAccelBody[3] = {};     // rad/s^2
  double velocityBody[3] = {};     // m/s
  double rotVelocityBody[3] = {};  // rad/s: X pitch, Y yaw, Z roll
  double headingTrue = 0;          // rad
  double bank = 0;                 // rad
  double pitch = 0;                // rad, positive nose down
  std::int64_t gearOnGround = 0;
  std::int64_t simOnGround = 0;
};

// Dispatch records as the simulator sends them (size, version, kind, ...).
std::vector<std::uint8_t> objectDataRecord(std::uint32_t requestId, const AircraftState& s);
std::vector<std::uint8_t> eventRecord(std::uint32_t eventId);
std::vector<std::uint8_t> quitRecord();
std::vector<std::uint8_t> exceptionRecord(std::uint32_t exception);

}  // namespace vr::simdouble
