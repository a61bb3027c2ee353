#pragma once
// The engine's per-tick wind value: the wind axis's output as one fan byte
// for its WindSerial. Called by the game-source thread at the end of each output
// tick; never blocks on the port, never allocates once started.
#include <cstdint>
#include <string>

#include "platform/utf16_text.h"
#include "wind/wind_serial.h"  // the class with its export attribute

namespace vr::wind {

// The wind cue in single precision, limited to 0-100 (a NaN counts as 0),
// scaled to 0-255 and truncated.
std::uint8_t windByte(double cue);

// With the wind axis switched on: while the output runs, ends a pause and
// makes the new byte the whole buffer (the fans get the newest value once
// per interval, never a backlog); otherwise, if initialised, starts it (the
// byte of this tick is not queued). A failure to create the sending thread
// is swallowed here: it must not end the game-source thread.
void updateWindOutput(WindSerial& wind, double cue, bool axisOn);

// initWindSerial: the two UTF-16 texts (zero-terminated) as UTF-8, then
// init. A null text counts as empty.
bool initWindSerial(WindSerial& wind, const char16_t* port, int baud, const char16_t* format,
                    unsigned int intervalMs);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
using platform::utf16ToUtf8;

}  // namespace vr::wind
