#pragma once
// The per-tick command to the motion controller: FC FC, the six rig axes as
// little-endian floats bounded by the rig limits, the belt tensioner and the
// wind as big-endian whole numbers, and 0A 0D where the interface loop puts
// the check value when it seals the queued copy.
//
// Built by the game-source thread once per 2 ms tick into the engine's own
// 36-byte buffer; pure arithmetic, no allocation, no platform.
#include <cstddef>
#include <cstdint>

#include "base/game_data.h"

namespace vr::link {

inline constexpr std::size_t kControllerFrameSize = 36;
// Its layout: FC FC, six little-endian floats, the belt and wind counts
// (big-endian u32), 0A 0D (replaced by the check value when sealed).
inline constexpr std::uint8_t kControllerFrameHeader = 0xFC;
inline constexpr std::size_t kFrameAxesAt = 2;
inline constexpr std::size_t kFrameBeltAt = 26;
inline constexpr std::size_t kFrameWindAt = 30;
inline constexpr std::size_t kFrameEndAt = 34;
// The rig axes sway to pitch, then the belt and wind fields.
inline constexpr int kFrameRigAxes = base::axisIndex(base::Axis::pitch) + 1;
// cueOutput holds one value per axis.
inline constexpr int kFrameCueCount = base::kAxes;

// The (minimum, maximum) pair of one rig axis, as the tick read it.
struct RigAxisLimit {
  double min = 0.0;
  double max = 0.0;
};

// One rig axis in single precision: below the minimum gives the minimum
// (tested first, so crossed bounds give the minimum whenever the output is
// below it), otherwise the smaller of the maximum and the output. A NaN
// output passes through.
float limitRigAxis(double output, double min, double max);

// The belt and wind fields: single precision first, then bounded to
// 0..0xFFFFFFFF and truncated toward zero; a NaN gives 0.
std::uint32_t frameCount(double output);

// One rig axis that is already bounded, as the frame carries it: single
// precision; a value past the single-precision range (or an infinity) gives
// the largest float of its sign and a NaN 0, so that no frame ever carries a
// non-finite value whatever it is given.
float frameAxis(double output);

// Fills `frame` from outputs that are already bounded: the six rig axes
// (frameAxis) and the belt and wind (frameCount). The engine's output stage
// bounds and fades the axes itself.
void encodeControllerFrame(const double* rigAxes, double belt, double wind, std::uint8_t* frame);

// The outputs a controller frame carries: the six rig axes as doubles, the
// belt and wind counts. A non-finite axis (a host may queue any bytes)
// reads as 0.
void readControllerFrame(const std::uint8_t* frame, double* rigAxes, double& belt, double& wind);

// Fills `frame` from cueOutput (23 values) and the limits of axes 0-5.
void buildControllerFrame(const double* cueOutput, const RigAxisLimit* rigLimits,
                          std::uint8_t* frame);

}  // namespace vr::link
