#include "sources/dcs_decoder.h"

#include <charconv>
#include <cstring>

#include "sources/decode_util.h"
#include "sources/gravity.h"

namespace vr::sources {

namespace {

// A terminator of the last number: below 0x20 or above 0x3B (';'); bytes
// of 0x80 and above count as below 0x20.
bool endsNumber(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u > 0x3B;
}

bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Decimal value of text[from, to): leading white space skipped, parsing
// stops at the first character that does not belong to the number; no
// number gives 0. Locale-independent, unlike atof.
double parseLeading(const char* text, std::size_t from, std::size_t to) {
  while (from < to && isBlank(text[from])) ++from;
  if (from < to && text[from] == '+') ++from;
  double value = 0;
  const auto r = std::from_chars(text + from, text + to, value);
  return r.ec == std::errc() ? value : 0.0;
}

}  // namespace

double takeDcsNumber(const char* text, std::size_t end, std::size_t& pos) {
  const char* rest = text + pos;
  const std::size_t n = end - pos;
  std::size_t a = n;
  if (const void* sp = std::memchr(rest, ' ', n)) {
    a = static_cast<std::size_t>(static_cast<const char*>(sp) - rest);
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      if (endsNumber(rest[i])) {
        a = i;
        break;
      }
    }
    if (a == n) return 0;
  }
  if (a < 6) return 0;
  const double value = parseLeading(rest, 0, a);
  pos += a + 1;
  return value;
}

DcsResult decodeDcs(std::span<const std::uint8_t> datagram, base::GameData& data) {
  using namespace base;
  if (datagram.size() <= 1) return DcsResult::tooShort;
  const char* text = reinterpret_cast<const char*>(datagram.data());
  std::size_t end = datagram.size();
  if (const void* nul = std::memchr(text, '\0', end))
    end = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  if (end > kDcsMaxText) return DcsResult::tooLong;

  double n[kDcsNumbers];
  std::size_t pos = 0;
  for (double& x : n) x = takeDcsNumber(text, end, pos);

  double* v = data.values;
  v[longitu_accel_g] = n[0] * kGravity;
  v[lateral_accel_g] = n[1] * kGravity;
  v[vertica_accel_g] = n[2] * kGravity;
  v[lateral_speed] = n[3];
  v[longitu_speed] = n[4];
  v[vertica_speed] = n[5];
  v[yaw_speed] = radToDeg(n[6]);
  v[roll_speed] = radToDeg(n[7]);
  v[pitch_speed] = radToDeg(n[8]);
  v[yaw_position] = radToDeg(n[9]);
  v[roll_position] = radToDeg(n[10]);
  v[pitch_position] = radToDeg(n[11]);
  v[fr_lft_susp_pos] = n[13];
  v[re_lft_susp_pos] = n[15];
  data.gameTimeStep = (n[24] - data.gameTime) * 1000;
  data.gameTime = n[24];
  removeGravity(data);
  return DcsResult::accepted;
}

}  // namespace vr::sources
