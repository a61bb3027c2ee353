/*
 * Parses the address to serve on and judges request headers against it. parseServeAddress() fills
 * a ServeAddress, hostHeaderAllowed() compares a Host value with the bound one, and
 * originAllowed() strips the scheme and hands the rest to it. makeToken() makes the text that
 * tokenMatches() later compares with what a request gives.
 */
#include "tools/host/dashboard/guards.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <random>

namespace vr::dashboard {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Five characters are enough for 65535, and from_chars must use up the whole text, so "80x" and ""
// fail. On failure port is left as it was.
bool parsePort(std::string_view text, int& port) {
  if (text.empty() || text.size() > 5) return false;
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0 || value > 65535)
    return false;
  port = value;
  return true;
}

bool isDottedQuad(std::string_view s) {
  int parts = 0;
  std::size_t i = 0;
  // i may equal s.size(), so that a trailing dot yields an empty last part: "1.2.3." is refused
  // there, "1.2.3" by the count of parts.
  while (i <= s.size()) {
    std::size_t j = s.find('.', i);
    if (j == std::string_view::npos) j = s.size();
    std::string_view part = s.substr(i, j - i);
    int v = 0;
    auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
    if (part.empty() || part.size() > 3 || ec != std::errc() || end != part.data() + part.size() ||
        v > 255)
      return false;
    ++parts;
    i = j + 1;
  }
  return parts == 4;
}

}  // namespace

bool parseServeAddress(std::string_view text, ServeAddress& out, std::string& error) {
  // Filled apart from out, which therefore stays unchanged when the text is refused.
  ServeAddress a;
  std::string_view host = text, port;
  const bool bareNumber =
      !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  if (bareNumber) {
    // A bare number is a port on the default address.
    host = {};
    port = text;
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if ((bareNumber || host.size() != text.size()) && !parsePort(port, a.port)) {
    error = "bad port in \"" + std::string(text) + "\" (0-65535)";
    return false;
  }
  if (!host.empty()) {
    if (host == "0.0.0.0") {
      error =
          "0.0.0.0 would serve every network this machine is on: name one of its addresses "
          "(--serve ADDRESS:PORT) or use --serve lan:PORT for all but loopback";
      return false;
    }
    if (lower(host) == "lan") {
      a.host = "lan";
      out = a;
      return true;
    }
    if (lower(host) != "localhost" && !isDottedQuad(host)) {
      error = "bad address in \"" + std::string(text) + "\" (an IPv4 address, localhost or lan)";
      return false;
    }
    a.host = lower(host) == "localhost" ? "127.0.0.1" : std::string(host);
  }
  out = a;
  return true;
}

bool isLoopbackHost(std::string_view host) {
  const std::string h = lower(host);
  // The prefix alone would not do: the name 127.0.0.1.evil.example starts with "127." too.
  return h == "localhost" || (isDottedQuad(h) && h.rfind("127.", 0) == 0);
}

bool hostHeaderAllowed(std::string_view hostHeader, const ServeAddress& bound) {
  const std::string h = lower(hostHeader);
  std::string_view name = h;
  int port = 80;
  const std::size_t colon = h.rfind(':');
  if (colon != std::string::npos) {
    if (!parsePort(std::string_view(h).substr(colon + 1), port)) return false;
    name = std::string_view(h).substr(0, colon);
  }
  if (port != bound.port) return false;
  if (name == bound.host) return true;
  // Bound to loopback, the machine's own names for it are the same server;
  // no DNS answer can make a foreign page's Host header read "localhost".
  return isLoopbackHost(bound.host) && (name == "localhost" || name == "127.0.0.1");
}

bool originAllowed(std::string_view origin, const ServeAddress& bound) {
  constexpr std::string_view scheme = "http://";
  if (origin.substr(0, scheme.size()) != scheme) return false;
  return hostHeaderAllowed(origin.substr(scheme.size()), bound);
}

std::string makeToken() {
  std::random_device rd;
  static const char digits[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t word = rd();
    // Each 32-bit word gives eight digits, lowest four bits first, so four words make 32.
    for (int k = 0; k < 8; ++k, word >>= 4) t += digits[word & 15];
  }
  return t;
}

bool tokenMatches(std::string_view given, std::string_view token) {
  if (given.size() != token.size() || token.empty()) return false;
  unsigned char diff = 0;
  // Differences are gathered without an early exit, so the loop's length does not tell where the
  // first one is.
  for (std::size_t i = 0; i < token.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ token[i]);
  return diff == 0;
}

}  // namespace vr::dashboard
