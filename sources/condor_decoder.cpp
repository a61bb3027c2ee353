/*
 * Turns one text datagram into motion channels in two stages. Each line is split at its first
 * equals sign and its value filed in the caller's CondorValues; then the twelve channels are
 * written from those stored values, not from the lines. A partial datagram therefore still yields
 * a full set, with keys not yet received reading as 0. The gravity split comes last, once the
 * angles and accelerations are in place.
 */
#include "sources/condor_decoder.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

// Must stay in the order of CondorKey, because condorKeyIndex returns the position in this table
// as the key.
const char* const condorKeyNames[kCondorKeyCount] = {
    "time",
    "slipball",
    "altitude",
    "vario",
    "evario",
    "nettovario",
    "integrator",
    "compass",
    "turnrate",
    "yawstringangle",
    "radiofrequency",
    "yaw",
    "pitch",
    "bank",
    "quaternionx",
    "quaterniony",
    "quaternionz",
    "ax",
    "ay",
    "az",
    "vx",
    "vy",
    "vz",
    "rollrate",
    "pitchrate",
    "yawrate",
    "gforce",
    "height",
    "wheelheight",
    "turbulencestrength",
    "surfaceroughness",
    "hudmessages",
    "flaps",
    "mc",
    "water",
};

namespace {

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A 32-bit float from the start of [p, end): white space skipped, parsing
// stops at the first character that is not part of the number (so the CR
// of a CR LF line end), no number gives 0. Locale-independent.
float parseFloat(const char* p, const char* end) {
  while (p < end && isBlank(*p)) ++p;
  // from_chars accepts a minus sign but no plus, so "+1.5" would otherwise read as 0.
  if (p < end && *p == '+') ++p;
  float value = 0;
  const auto r = std::from_chars(p, end, value);
  // A number too large for a float, such as "1e99", also gives 0.
  return r.ec == std::errc() ? value : 0.0f;
}

// Truncation toward zero, saturated: a NaN or out-of-range float would be
// undefined behaviour in a plain cast.
std::int32_t truncateToInt(float f) {
  if (!(f == f)) return 0;
  // As a float this constant rounds to 2147483648, the first value the cast could not hold, hence
  // >= and not >.
  if (f >= 2147483647.0f) return INT32_MAX;
  if (f <= -2147483648.0f) return INT32_MIN;
  return static_cast<std::int32_t>(f);
}

void storeLine(const char* line, const char* lineEnd, CondorValues& stored) {
  const void* eq = std::memchr(line, '=', static_cast<std::size_t>(lineEnd - line));
  if (!eq) return;
  const char* valueText = static_cast<const char*>(eq) + 1;
  const int key =
      condorKeyIndex(line, static_cast<std::size_t>(static_cast<const char*>(eq) - line));
  if (key < 0) return;
  if (key == ck_hudmessages) {
    std::size_t n = static_cast<std::size_t>(lineEnd - valueText);
    if (n > kCondorHudCapacity) n = kCondorHudCapacity;
    // Copied up to the line feed, so the CR of a CR LF stays in the text.
    std::memcpy(stored.hudmessages, valueText, n);
    stored.hudmessages[n] = '\0';
    return;
  }
  const float value = parseFloat(valueText, lineEnd);
  if (key == ck_flaps)
    stored.flaps = truncateToInt(value);
  else
    stored.value[key] = value;
}

}  // namespace

int condorKeyIndex(const char* key, std::size_t length) {
  for (int k = 0; k < kCondorKeyCount; ++k) {
    const char* name = condorKeyNames[k];
    // The key is not NUL-terminated. Comparing lengths first keeps memcmp inside both strings and
    // stops "yaw" from matching "yawrate".
    if (std::strlen(name) == length && std::memcmp(name, key, length) == 0) return k;
  }
  return -1;
}

bool decodeCondor(std::span<const std::uint8_t> datagram, CondorValues& stored,
                  base::GameData& data) {
  using namespace base;
  if (datagram.size() < kCondorMinLength) return false;
  const char* text = reinterpret_cast<const char*>(datagram.data());
  const char* end = text + datagram.size();
  // The minimum length was tested on the whole datagram, so an early NUL only leaves fewer lines
  // to store; the channels are still written.
  if (const void* nul = std::memchr(text, '\0', datagram.size()))
    end = static_cast<const char*>(nul);

  for (const char* line = text; line < end;) {
    const void* lf = std::memchr(line, '\n', static_cast<std::size_t>(end - line));
    const char* lineEnd = lf ? static_cast<const char*>(lf) : end;
    storeLine(line, lineEnd, stored);
    if (!lf) break;
    line = lineEnd + 1;
  }

  const float* s = stored.value;
  double* v = data.values;
  v[pitch_position] = radToDeg(s[ck_pitch]);
  v[roll_position] = -radToDeg(s[ck_bank]);
  // Shifts the range by half a turn: a stored yaw of pi gives 0, and 0 gives -180.
  v[yaw_position] = radToDeg(s[ck_yaw]) - 180;
  v[lateral_accel] = s[ck_ax];
  v[longitu_accel] = s[ck_ay];
  v[vertica_accel] = s[ck_az];
  v[lateral_speed] = s[ck_vx];
  v[longitu_speed] = s[ck_vy];
  v[vertica_speed] = s[ck_vz];
  v[roll_speed] = radToDeg(s[ck_rollrate]);
  v[pitch_speed] = radToDeg(s[ck_pitchrate]);
  v[yaw_speed] = radToDeg(s[ck_yawrate]);
  addGravity(data);
  return true;
}

}  // namespace vr::sources
