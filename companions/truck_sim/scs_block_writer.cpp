/*
 * Turns the game's typed telemetry values into the engine's packed block in two steps.
 * scsTakeChannel and scsTakeWheelCount check values as they arrive and keep them in an ScsTruck;
 * scsWrite later copies that whole state to fixed offsets. A refused value leaves the kept one in
 * place, so the next write repeats it. The caller sets the running flag, and scsStop clears it in
 * both the truck and the block.
 */
#include "companions/truck_sim/scs_block_writer.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace vr::companions {

namespace {

template <class T>
T load(const std::uint8_t* p, std::size_t at) {
  T v;
  std::memcpy(&v, p + at, sizeof v);
  return v;
}

// The block is packed, so its doubles start at 1, 9 and 17; memcpy can write them unaligned. There
// is no bounds check here: scsWrite tests the span's size first.
template <class T>
void store(std::span<std::uint8_t> b, std::size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

bool within(double v, double bound) { return std::isfinite(v) && std::fabs(v) <= bound; }

// Bounds of real driving for each vector, in the game's units.
constexpr double kVectorBounds[6] = {
    200,   // linear velocity, m/s
    10,    // angular velocity, turns/s
    500,   // linear acceleration, m/s^2 (a crash, about 50 g)
    1000,  // angular acceleration, turns/s^2
    10,    // cabin angular velocity
    1000,  // cabin angular acceleration
};

}  // namespace

void scsTakeChannel(ScsChannel channel, std::uint32_t index, const std::uint8_t* value,
                    ScsTruck& t) {
  std::uint32_t type = 0;
  if (value) type = load<std::uint32_t>(value, 0);
  ScsType want = kScsFloat;
  for (const ScsChannelInfo& c : kScsChannels)
    if (c.channel == channel) want = c.type;
  if (!value || type != want) {
    ++t.refused;
    return;
  }
  // Runs only after the type check; offset 4 here is byte 12 of the value.
  const auto f = [&](std::size_t at) { return load<float>(value, 8 + at); };
  switch (channel) {
    case ScsChannel::placement: {
      const double p[3] = {load<double>(value, 8), load<double>(value, 16),
                           load<double>(value, 24)};
      // The heading tests below are negated so that a NaN, which fails both comparisons, is
      // refused too.
      const float o[3] = {load<float>(value, 32), load<float>(value, 36), load<float>(value, 40)};
      // Heading 0..1, pitch -0.25..0.25, roll -0.5..0.5 turns.
      if (!within(p[0], 1e8) || !within(p[1], 1e8) || !within(p[2], 1e8) || !(o[0] >= 0) ||
          !(o[0] <= 1) || !within(o[1], 0.25) || !within(o[2], 0.5)) {
        ++t.refused;
        return;
      }
      // All six numbers have passed, so position and orientation come from the same value. One bad
      // angle refuses the whole placement and counts once.
      std::memcpy(t.position, p, sizeof p);
      std::memcpy(t.orientation, o, sizeof o);
      return;
    }
    case ScsChannel::gear: {
      const auto g = load<std::int32_t>(value, 8);
      if (g < -32 || g > 32)
        ++t.refused;
      else
        t.gear = g;
      return;
    }
    case ScsChannel::speed:
    case ScsChannel::rpm:
    case ScsChannel::steering:
    case ScsChannel::throttle:
    case ScsChannel::brake:
    case ScsChannel::clutch:
    case ScsChannel::suspensionDeflection: {
      const float v = f(0);
      float* to = nullptr;
      // The four pedals keep this bound of 1; the other cases replace it.
      double bound = 1;
      switch (channel) {
        case ScsChannel::speed: to = &t.speed, bound = 200; break;
        case ScsChannel::rpm: to = &t.rpm, bound = 20000; break;
        case ScsChannel::steering: to = &t.pedals[0]; break;
        case ScsChannel::throttle: to = &t.pedals[1]; break;
        case ScsChannel::brake: to = &t.pedals[2]; break;
        case ScsChannel::clutch: to = &t.pedals[3]; break;
        default:
          // A wheel index of 8 or more leaves the target null, which counts as refused below.
          if (index < kScsWheels) to = &t.deflection[index], bound = 2;  // m
          break;
      }
      if (!to || !within(v, bound))
        ++t.refused;
      else
        *to = v;
      return;
    }
    default: {
      // Relies on the six vector channels being last but one in the enum, in kVectorBounds order:
      // angularVelocity gives 1, so bound 10.
      const int k = static_cast<int>(channel) - static_cast<int>(ScsChannel::linearVelocity);
      const float v[3] = {f(0), f(4), f(8)};
      // Unlike a placement, each component stands alone: an infinite x keeps the old x while y and
      // z are taken.
      for (int i = 0; i < 3; ++i) {
        if (within(v[i], kVectorBounds[k]))
          t.vectors[k][i] = v[i];
        else
          ++t.refused;
      }
      return;
    }
  }
}

void scsTakeWheelCount(std::uint32_t count, ScsTruck& t) {
  t.wheelCount = count < kScsWheels ? count : kScsWheels;
}

void scsWrite(std::span<std::uint8_t> b, const ScsTruck& t) {
  if (b.size() < kScsBlockSize) return;
  for (std::size_t i = 0; i < 3; ++i) {
    store(b, 1 + 8 * i, t.position[i]);
    store(b, 25 + 4 * i, t.orientation[i]);
  }
  // Orientation ends at 37 and speed starts at 41; the gap is written as zero.
  store(b, 37, std::uint32_t{0});
  store(b, 41, t.speed);
  store(b, 45, t.rpm);
  store(b, 49, t.gear);
  for (std::size_t i = 0; i < 4; ++i) store(b, 53 + 4 * i, t.pedals[i]);
  // Vector k starts at 69 + 12k, so the last one starts at 129 and ends at 141, where the wheel
  // count goes.
  for (std::size_t k = 0; k < 6; ++k)
    for (std::size_t i = 0; i < 3; ++i) store(b, 69 + 12 * k + 4 * i, t.vectors[k][i]);
  store(b, 141, t.wheelCount);
  for (std::size_t i = 0; i < kScsWheels; ++i) store(b, 145 + 4 * i, t.deflection[i]);
  // The reader takes no lock: the values are in place before it sees running.
  std::atomic_thread_fence(std::memory_order_release);
  b[0] = t.running ? 1 : 0;
}

void scsStop(std::span<std::uint8_t> b, ScsTruck& t) {
  // Cleared before the size check, so even an empty span stops the truck.
  t.running = false;
  if (b.size() < kScsBlockSize) return;
  b[0] = 0;
}

}  // namespace vr::companions
