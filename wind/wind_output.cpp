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

std::string utf16ToUtf8(const char16_t* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char16_t* p = text; *p; ++p) {
    char32_t c = *p;
    if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool initWindSerial(WindSerial& wind, const char16_t* port, int baud, const char16_t* format,
                    unsigned int intervalMs) {
  return wind.init(utf16ToUtf8(port), baud, utf16ToUtf8(format), intervalMs);
}

}  // namespace vr::wind
