/*
 * Plays the simulator's end of a shared-memory channel and builds the raw records sent through it.
 * A caller opens the block with create(), builds a record with one of the free functions and hands
 * it to publish(), which copies it into a ring and then advances a shared counter. Settings and
 * the call log travel through the same block. Without an open block the setters and publish() do
 * nothing, and the log reads as empty.
 */
#include "tests/simconnect_double/sim_channel.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace vr::simdouble {

namespace {

// Wraps a plain field of the block for one atomic access, so the block itself can stay a simple
// layout shared by both processes.
template <typename T>
std::atomic_ref<T> at(T& field) {
  return std::atomic_ref<T>(field);
}

// Writes the low byte first, whatever the host's byte order. The offset is not checked: the vector
// must already be large enough.
void put32(std::vector<std::uint8_t>& r, std::size_t offset, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) r[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void put64(std::vector<std::uint8_t>& r, std::size_t offset, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) r[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putF64(std::vector<std::uint8_t>& r, std::size_t offset, double d) {
  std::uint64_t u;
  std::memcpy(&u, &d, sizeof u);
  put64(r, offset, u);
}

// Bytes that a record builder does not set stay 0. The size must be at least 12 to hold these
// three fields.
std::vector<std::uint8_t> header(std::size_t size, std::uint32_t kind) {
  std::vector<std::uint8_t> r(size, 0);
  put32(r, 0, static_cast<std::uint32_t>(size));
  put32(r, 4, 4);  // version
  put32(r, 8, kind);
  return r;
}

}  // namespace

bool SimHost::create() {
  close();
  if (!memory_.createOrOpen(kBlockName, sizeof(Block))) return false;
  block_ = static_cast<Block*>(memory_.mapView(sizeof(Block), true));
  if (!block_) {
    memory_.close();
    return false;
  }
  // A block that already carries the magic keeps its settings, ring and log. In a new one,
  // failSubscribeEvent is set before the magic, so whoever sees the magic no longer finds a 0
  // there, which would read as event id 0.
  if (at(block_->magic).load() != kMagic) {
    at(block_->failSubscribeEvent).store(kNoFailure);
    at(block_->magic).store(kMagic);
  }
  return true;
}

void SimHost::close() {
  block_ = nullptr;
  memory_.close();
}

// Meant for one publisher at a time, since the counter is read and later stored as two separate
// steps. Records longer than 248 bytes are cut. The ring does not wait for readers: record 130
// goes to slot 130 % 128 = 2 and replaces record 2.
void SimHost::publish(const void* record, std::uint32_t size) {
  if (!block_) return;
  size = std::min(size, kSlotBytes);
  const std::uint32_t n = at(block_->published).load(std::memory_order_relaxed);
  Slot& slot = block_->ring[n % kSlots];
  std::memcpy(slot.bytes, record, size);
  slot.size = size;
  at(slot.sequence).store(n, std::memory_order_relaxed);
  // The release store comes last, so a reader that loads the new count with acquire also sees the
  // finished slot.
  at(block_->published).store(n + 1, std::memory_order_release);
}

void SimHost::setRefuseOpen(bool refuse) {
  if (block_) at(block_->refuseOpen).store(refuse ? 1 : 0);
}

void SimHost::setFailSubscribe(std::int32_t eventId) {
  if (block_) at(block_->failSubscribeEvent).store(eventId);
}

// The length is capped at the log's size, so a larger counter cannot make the copy run past the
// array.
std::string SimHost::callLog() const {
  if (!block_) return {};
  const std::uint32_t n =
      std::min(at(block_->logLength).load(std::memory_order_acquire), kLogBytes);
  return std::string(block_->log, n);
}

void SimHost::clearLog() {
  if (block_) at(block_->logLength).store(0);
}

// The 17 values start at byte 40, 8 bytes each: 15 doubles fill bytes 40 to 159, then two 64-bit
// integers follow at 160 and 168, 176 bytes in total. The order of f is the order on the wire.
std::vector<std::uint8_t> objectDataRecord(std::uint32_t requestId, const AircraftState& s) {
  std::vector<std::uint8_t> r = header(40 + 17 * 8, 8);
  put32(r, 12, requestId);
  put32(r, 16, 0);   // object id: the user's aircraft
  put32(r, 20, 0);   // definition id
  put32(r, 36, 17);  // values in the definition
  const double f[15] = {s.accelBody[0],
                        s.accelBody[1],
                        s.accelBody[2],
                        s.rotAccelBody[0],
                        s.rotAccelBody[1],
                        s.rotAccelBody[2],
                        s.velocityBody[0],
                        s.velocityBody[1],
                        s.velocityBody[2],
                        s.rotVelocityBody[0],
                        s.rotVelocityBody[1],
                        s.rotVelocityBody[2],
                        s.headingTrue,
                        s.bank,
                        s.pitch};
  for (int i = 0; i < 15; ++i) putF64(r, 40 + 8 * static_cast<std::size_t>(i), f[i]);
  put64(r, 160, static_cast<std::uint64_t>(s.gearOnGround));
  put64(r, 168, static_cast<std::uint64_t>(s.simOnGround));
  return r;
}

std::vector<std::uint8_t> eventRecord(std::uint32_t eventId) {
  std::vector<std::uint8_t> r = header(24, 4);
  put32(r, 12, 0xFFFFFFFFu);  // no notification group
  put32(r, 16, eventId);
  return r;
}

std::vector<std::uint8_t> quitRecord() { return header(12, 3); }

// Only the exception code is filled in; bytes 16 to 23 stay 0.
std::vector<std::uint8_t> exceptionRecord(std::uint32_t exception) {
  std::vector<std::uint8_t> r = header(24, 1);
  put32(r, 12, exception);
  return r;
}

}  // namespace vr::simdouble
