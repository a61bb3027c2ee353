#include "companions/rfactor2/rf2_block_writer.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vr::companions {

namespace {

double load(std::span<const std::uint8_t> b, std::size_t at) {
  double v;
  std::memcpy(&v, b.data() + at, sizeof v);  // little-endian on every target
  return v;
}

void store(std::span<std::uint8_t> b, std::size_t at, double v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

void storeI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

bool within(double v, double bound) { return std::isfinite(v) && std::fabs(v) <= bound; }

// Each component on its own: a good one replaces the kept value.
void takeVector(std::span<const std::uint8_t> r, std::size_t at, double bound, double (&kept)[3],
                std::uint64_t& refused) {
  for (std::size_t i = 0; i < 3; ++i) {
    const double v = load(r, at + 8 * i);
    if (within(v, bound))
      kept[i] = v;
    else
      ++refused;
  }
}

// The orientation as a whole: a rotation (unit rows, at right angles) or
// the last one, since the engine turns it into angles.
void takeMatrix(std::span<const std::uint8_t> r, double (&kept)[9], std::uint64_t& refused) {
  double m[9];
  for (std::size_t i = 0; i < 9; ++i) {
    m[i] = load(r, 232 + 8 * i);
    if (!within(m[i], 1.001)) {
      ++refused;
      return;
    }
  }
  const auto dot = [&](int a, int b) {
    return m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2];
  };
  for (int a = 0; a < 3; ++a)
    for (int b = a; b < 3; ++b)
      if (std::fabs(dot(a, b) - (a == b ? 1.0 : 0.0)) > 1e-3) {
        ++refused;
        return;
      }
  std::memcpy(kept, m, sizeof m);
}

}  // namespace

void rf2Begin(std::span<std::uint8_t> block, Rf2Writer& w) {
  if (block.size() < kRf2BlockSize) return;
  const double stamp = load(block, 12);
  if (std::isfinite(stamp) && stamp > w.lastStamp) w.lastStamp = stamp;
  rf2Invalidate(block, w);
}

void rf2Invalidate(std::span<std::uint8_t> block, Rf2Writer& w) {
  w.haveElapsed = false;
  if (block.size() < kRf2BlockSize) return;
  storeI32(block, 0, kRf2Invalid);
}

bool rf2Update(std::span<std::uint8_t> block, std::span<const std::uint8_t> record,
               double clockSeconds, Rf2Writer& w) {
  if (block.size() < kRf2BlockSize || record.size() < kRf2RecordNeeded) return false;
  const double elapsed = load(record, 12);
  if (!std::isfinite(elapsed)) return false;
  if (w.haveElapsed && elapsed == w.lastElapsed) return false;
  w.haveElapsed = true;
  w.lastElapsed = elapsed;

  takeVector(record, 184, kRf2MaxSpeed, w.velocity, w.refused);
  takeVector(record, 208, kRf2MaxAccel, w.accel, w.refused);
  takeMatrix(record, w.matrix, w.refused);
  takeVector(record, 304, kRf2MaxRate, w.rate, w.refused);
  takeVector(record, 328, kRf2MaxRateAccel, w.rateAccel, w.refused);
  for (std::size_t i = 0; i < 3; ++i) {
    store(block, 184 + 8 * i, w.velocity[i]);
    store(block, 208 + 8 * i, w.accel[i]);
    store(block, 304 + 8 * i, w.rate[i]);
    store(block, 328 + 8 * i, w.rateAccel[i]);
  }
  for (std::size_t i = 0; i < 9; ++i) store(block, 232 + 8 * i, w.matrix[i]);

  std::int32_t slot;
  std::memcpy(&slot, record.data(), sizeof slot);
  storeI32(block, 0, slot == kRf2Invalid ? 0 : slot);

  // The session time restarts with every session and the game's clock with
  // every start, but the engine takes a record only when its stamp passes
  // the last one it saw: the stamp is our own rising clock.
  double stamp = clockSeconds;
  if (!(stamp > w.lastStamp)) stamp = w.lastStamp + 1e-6;
  w.lastStamp = stamp;
  // The reader takes no lock: the values are in place before their stamp.
  std::atomic_thread_fence(std::memory_order_release);
  store(block, 12, stamp);
  return true;
}

}  // namespace vr::companions
