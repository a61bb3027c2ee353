#pragma once
// The racing games' telemetry, written from the engine's channels: each
// encoder is the inverse of what the engine's reader for that game takes,
// so the channels gamesim drives (the scripted lap, or a recording) are the
// channels the engine shows. Pure: channels in, bytes out. gamesim's main
// loop calls one per frame (60 a second by default); a game table row
// points at its game's encoder.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/game_data.h"

namespace vr::gamesim {

// Which channels a game's telemetry carries back to the engine.
enum Carried : std::uint32_t {
  kAngles = 1,          // yaw, pitch and roll positions
  kAccels = 2,          // the three accelerations without gravity
  kAccelsWithG = 4,     // the three with gravity (the engine splits it out)
  kSpeeds = 8,          // the three body speeds
  kRates = 16,          // the three angular rates
  kAngularAccels = 32,  // the three angular accelerations
  kCarSpeed = 64,       // speed and rpm
  kSpeed = 128,         // speed alone (the game sends it, or a velocity whose length it is)
};

struct BlockSpec {
  const char* name = nullptr;
  std::uint32_t size = 0;
};

using Datagram = std::vector<std::uint8_t>;

struct RacingEncoder {
  // UDP games: the datagrams of one frame, appended to `out` (F1 sends its
  // motion and extended motion packets).
  void (*datagrams)(const base::GameData& channels, std::uint32_t frame,
                    std::vector<Datagram>& out) = nullptr;
  // Shared-memory games: the blocks published (the first is the one the
  // table row names), and one frame written into their views, in that order.
  BlockSpec blocks[2] = {};
  void (*write)(const base::GameData& channels, std::uint32_t frame,
                std::span<std::uint8_t> views[2]) = nullptr;
  std::uint32_t carried = 0;
  // The engine shows this game's rates in rad/s (iRacing): the lap hands
  // its deg/s rates over converted, so the game sends what it would.
  bool ratesInRadians = false;
};

// F1's 29-byte packet header for a packet format (2024, 2025: the game year
// follows from it), with the player in car 0; F1 24 and F1 25 share it.
void writeF1Header(std::span<std::uint8_t> b, std::uint16_t format, std::uint8_t packetId,
                   std::uint32_t frame);

extern const RacingEncoder dirtRally2Encoder;
extern const RacingEncoder f1Encoder;
extern const RacingEncoder wrcEncoder;
extern const RacingEncoder beamNgEncoder;
extern const RacingEncoder lfsEncoder;
extern const RacingEncoder il2Encoder;
extern const RacingEncoder rbrEncoder;
extern const RacingEncoder assettoCorsaEncoder;     // physics and graphics blocks
extern const RacingEncoder assettoCorsaEvoEncoder;  // the physics block only
extern const RacingEncoder raceRoomEncoder;
extern const RacingEncoder pcars2Encoder;
extern const RacingEncoder truckSimEncoder;
extern const RacingEncoder iracingEncoder;
extern const RacingEncoder rfactor2Encoder;
extern const RacingEncoder lmuEncoder;  // rFactor 2's record among every car's

// F1's world velocity (three floats at `at`) for the channels' speeds.
void putWorldVelocity(std::span<std::uint8_t> b, std::size_t at, const base::GameData& c);

// Little-endian stores at a byte offset; the caller sized the buffer.
void putF32(std::span<std::uint8_t> b, std::size_t at, double value);
void putF64(std::span<std::uint8_t> b, std::size_t at, double value);
void putI32(std::span<std::uint8_t> b, std::size_t at, std::int32_t value);

inline constexpr double kRacingPi = 3.141592653589793;
inline double degToRad(double deg) { return deg / 180.0 * kRacingPi; }
// Folded into (-180, 180], as games report headings.
double wrapDeg(double deg);

}  // namespace vr::gamesim
