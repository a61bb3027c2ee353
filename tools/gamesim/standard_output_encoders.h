#pragma once
// Telemetry of the games that send their own standard UDP output rather
// than a format set up for motion: DiRT Rally 2's 264-byte "extradata 3"
// datagram, F1 25's motion and 273-byte extended motion packets, and
// Forza's "Data Out" (the 311-byte Dash packet, which begins with the
// sled part), and Gran Turismo 7's packet. Each is the inverse of what the engine's decoder takes,
// so the lap gamesim drives is what the engine shows. Pure, like the other racing encoders;
// gamesim's main loop calls one per frame.
#include "tools/gamesim/racing_encoders.h"

namespace vr::gamesim {

extern const RacingEncoder dirtRally2StandardEncoder;
extern const RacingEncoder f1_25Encoder;
extern const RacingEncoder forzaEncoder;
// Gran Turismo 7: the decrypted 'C' packet; RacingPlayer's console cuts and
// encrypts it.
extern const RacingEncoder gt7Encoder;

inline constexpr std::size_t kForzaDashLength = 311;

}  // namespace vr::gamesim
