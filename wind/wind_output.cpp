#include "wind/wind_output.h"

#include <string>
#include <vector>

namespace vr::wind {

std::uint8_t windByte(double cue) {
  float f = static_cast<float>(cue);
  if (!(f >= 0.0f)) f = 0.0f;  // negative or NaN
  if (f > 100.0f) f = 100.0f;
  return static_cast<std::uint8_t>(f / 100.0f * 255.0f);
}

void updateWindOutput(WindSerial& wind, double cue, bool axisOn) {
  if (!axisOn) return;
  const std::uint8_t b = windByte(cue);
  if (wind.isRunning()) {
    wind.unpause();
    // One byte, kept per thread so that the copy into the buffer reuses
    // storage on both sides.
    thread_local std::vector<unsigned char> one(1);
    one[0] = b;
    wind.updateBuffer(one);
  } else if (wind.isInit()) {
    try {
      wind.start();
    } catch (...) {
      // no thread could be created; start counted it as a failed start
    }
  }
}

bool initWindSerial(WindSerial& wind, const char16_t* port, int baud, const char16_t* format,
                    unsigned int intervalMs) {
  return wind.init(utf16ToUtf8(port), baud, utf16ToUtf8(format), intervalMs);
}

}  // namespace vr::wind
