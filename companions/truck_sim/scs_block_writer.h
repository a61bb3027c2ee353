#pragma once
// What our truck simulator plug-in keeps from the game's telemetry channels
// and writes into "SCSTelemetryExample", the 177-byte block the engine's
// truck simulator reader takes (packed, little-endian):
//
//   0 running (u8)   1 position x, y, z (f64)   25 heading, pitch, roll
//   (f32, turns)   41 speed   45 rpm   49 gear (s32)   53 steering,
//   throttle, brake, clutch   69 linear velocity x, y, z   81 angular
//   velocity (turns/s)   93 linear acceleration   105 angular acceleration
//   (turns/s^2)   117 cabin angular velocity   129 cabin angular
//   acceleration   141 wheel count (u32)   145 eight suspension deflections
//
// Pure: the game's typed values in, the block's bytes out. The plug-in calls
// it on the game's main thread, from its channel and event callbacks.
#include <cstddef>
#include <cstdint>
#include <span>

namespace vr::companions {

inline constexpr std::size_t kScsBlockSize = 177;
inline constexpr int kScsWheels = 8;

// The game's value types (the ones we take).
enum ScsType : std::uint32_t {
  kScsS32 = 2,
  kScsU32 = 3,
  kScsFloat = 5,
  kScsFVector = 7,
  kScsDPlacement = 11,
};
// The game's value: its type at 0, the value from 8; 48 bytes.
inline constexpr std::size_t kScsValueSize = 48;

// The channels we register, each with the type we ask for.
enum class ScsChannel : std::uint8_t {
  placement,
  speed,
  rpm,
  gear,
  steering,
  throttle,
  brake,
  clutch,
  linearVelocity,
  angularVelocity,
  linearAcceleration,
  angularAcceleration,
  cabinAngularVelocity,
  cabinAngularAcceleration,
  suspensionDeflection,
};
struct ScsChannelInfo {
  const char* name;
  ScsType type;
  ScsChannel channel;
  bool indexed;  // one registration per wheel
};
inline constexpr ScsChannelInfo kScsChannels[] = {
    {"truck.world.placement", kScsDPlacement, ScsChannel::placement, false},
    {"truck.speed", kScsFloat, ScsChannel::speed, false},
    {"truck.engine.rpm", kScsFloat, ScsChannel::rpm, false},
    {"truck.engine.gear", kScsS32, ScsChannel::gear, false},
    {"truck.effective.steering", kScsFloat, ScsChannel::steering, false},
    {"truck.effective.throttle", kScsFloat, ScsChannel::throttle, false},
    {"truck.effective.brake", kScsFloat, ScsChannel::brake, false},
    {"truck.effective.clutch", kScsFloat, ScsChannel::clutch, false},
    {"truck.local.velocity.linear", kScsFVector, ScsChannel::linearVelocity, false},
    {"truck.local.velocity.angular", kScsFVector, ScsChannel::angularVelocity, false},
    {"truck.local.acceleration.linear", kScsFVector, ScsChannel::linearAcceleration, false},
    {"truck.local.acceleration.angular", kScsFVector, ScsChannel::angularAcceleration, false},
    {"truck.cabin.velocity.angular", kScsFVector, ScsChannel::cabinAngularVelocity, false},
    {"truck.cabin.acceleration.angular", kScsFVector, ScsChannel::cabinAngularAcceleration, false},
    {"truck.wheel.suspension.deflection", kScsFloat, ScsChannel::suspensionDeflection, true},
};

// Everything kept between frames; a value the game has not sent is 0.
struct ScsTruck {
  double position[3] = {};
  float orientation[3] = {};  // heading, pitch, roll
  float speed = 0, rpm = 0;
  std::int32_t gear = 0;
  float pedals[4] = {};      // steering, throttle, brake, clutch
  float vectors[6][3] = {};  // in ScsChannel order from linearVelocity
  std::uint32_t wheelCount = 0;
  float deflection[kScsWheels] = {};
  bool running = false;       // between the game's "started" and "paused"
  std::uint64_t refused = 0;  // values not taken (wrong type, not finite, beyond bounds)
};

// One channel callback's value (null when the game has none): taken when
// its type is the one asked for and every number is finite and within the
// bounds of real driving (angles within their ranges in turns); else the
// last good value stays.
void scsTakeChannel(ScsChannel channel, std::uint32_t index, const std::uint8_t* value,
                    ScsTruck& t);
// The truck configuration's wheel count (at most kScsWheels kept).
void scsTakeWheelCount(std::uint32_t count, ScsTruck& t);

// The whole block from what is kept: the values first, the running byte
// last. A span shorter than the block is left alone.
void scsWrite(std::span<std::uint8_t> block, const ScsTruck& t);
// Only the running byte cleared (paused, shut down): the engine stops
// taking the block at once.
void scsStop(std::span<std::uint8_t> block, ScsTruck& t);

}  // namespace vr::companions
