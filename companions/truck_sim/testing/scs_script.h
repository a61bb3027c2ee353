#pragma once
// The stand-in truck simulator's scripted truck, shared by the stand-in
// game and the test: the value each telemetry channel carries (the game's
// 48-byte typed values), and the 177-byte block a faithful plug-in makes of
// them. Every other frame some values are broken, as a faulty game could
// send them: not-a-number, beyond any truck's reach, the wrong type.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace vr::companions::testing {

inline constexpr std::uint32_t kWheels = 6;

struct TruckValue {
  std::uint8_t bytes[48] = {};
};

inline TruckValue typed(std::uint32_t type) {
  TruckValue v;
  std::memcpy(v.bytes, &type, 4);
  return v;
}
inline TruckValue floatValue(float f) {
  TruckValue v = typed(5);
  std::memcpy(v.bytes + 8, &f, 4);
  return v;
}
inline TruckValue vectorValue(float x, float y, float z) {
  TruckValue v = typed(7);
  const float a[3] = {x, y, z};
  std::memcpy(v.bytes + 8, a, 12);
  return v;
}

// A truck on a right-hand bend uphill, slowing: in the game's axes (x right,
// y up, z backwards), angles in turns, rates in turns per second.
struct Truck {
  double pos[3] = {1200.5, 35.25, -8000.75};
  float orient[3] = {0.375f, 0.0125f, -0.01f};
  float speed = 21.5f, rpm = 1450.0f;
  std::int32_t gear = 9;
  float pedals[4] = {0.12f, 0.4f, 0.1f, 0.0f};
  float vectors[6][3] = {{0.2f, 0.05f, -21.4f},   {0.001f, -0.03f, 0.002f},  {1.8f, 0.3f, 0.9f},
                         {0.01f, -0.02f, 0.005f}, {0.002f, -0.031f, 0.004f}, {0.0f, 0.01f, 0.0f}};
  float deflection[8] = {0.05f, 0.051f, 0.06f, 0.061f, 0.07f, 0.071f, 0, 0};
};

inline bool broken(long frame) { return frame % 2 == 1; }

// The value of a channel (index: the wheel), for frame `frame`.
inline bool channelValue(const std::string& name, std::uint32_t index, long frame,
                         TruckValue& out) {
  const Truck t;
  const bool bad = broken(frame);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  if (name == "truck.world.placement") {
    out = typed(bad ? 10 : 11);  // broken: a float placement, not the double one asked for
    std::memcpy(out.bytes + 8, t.pos, 24);
    std::memcpy(out.bytes + 32, t.orient, 12);
  } else if (name == "truck.speed")
    out = floatValue(bad ? nan : t.speed);
  else if (name == "truck.engine.rpm")
    out = floatValue(bad ? 1e9f : t.rpm);
  else if (name == "truck.engine.gear") {
    out = typed(2);
    std::memcpy(out.bytes + 8, &t.gear, 4);
  } else if (name == "truck.effective.steering")
    out = floatValue(t.pedals[0]);
  else if (name == "truck.effective.throttle")
    out = floatValue(t.pedals[1]);
  else if (name == "truck.effective.brake")
    out = floatValue(t.pedals[2]);
  else if (name == "truck.effective.clutch")
    out = floatValue(t.pedals[3]);
  else if (name == "truck.wheel.suspension.deflection") {
    if (index >= kWheels) return false;
    out = floatValue(t.deflection[index]);
  } else {
    const char* names[6] = {"truck.local.velocity.linear",     "truck.local.velocity.angular",
                            "truck.local.acceleration.linear", "truck.local.acceleration.angular",
                            "truck.cabin.velocity.angular",    "truck.cabin.acceleration.angular"};
    for (int k = 0; k < 6; ++k)
      if (name == names[k]) {
        const float* v = t.vectors[k];
        out = vectorValue(bad && k == 1 ? std::numeric_limits<float>::infinity() : v[0],
                          bad && k == 2 ? 1e7f : v[1], v[2]);
        return true;
      }
    return false;
  }
  return true;
}

// The block a faithful plug-in writes for the scripted truck.
inline void expectedBlock(std::uint8_t* b, bool running) {
  const Truck t;
  std::memset(b, 0, 177);
  b[0] = running ? 1 : 0;
  std::memcpy(b + 1, t.pos, 24);
  std::memcpy(b + 25, t.orient, 12);
  std::memcpy(b + 41, &t.speed, 4);
  std::memcpy(b + 45, &t.rpm, 4);
  std::memcpy(b + 49, &t.gear, 4);
  std::memcpy(b + 53, t.pedals, 16);
  std::memcpy(b + 69, t.vectors, 72);
  std::memcpy(b + 141, &kWheels, 4);
  std::memcpy(b + 145, t.deflection, 32);
}

}  // namespace vr::companions::testing
