/*
 * Turns the head of an HTTP request into an HttpRequest and picks values out of a query string.
 * parseRequestHead() reads the request line, then header lines up to the first empty one, and
 * returns 0 or the status to answer with, its reason in why. Header names are stored in lower
 * case, the form header() must be given. The query stays undecoded until queryValue() splits it.
 */
#include "tools/host/dashboard/http_request.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vr::dashboard {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Accepts HTTP's token characters: no blanks, control characters, separators or bytes above 126. A
// blank before the colon, as in "Host : x", therefore makes the header line malformed.
bool isToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s)
    if (c <= 32 || c >= 127 ||
        std::string_view("()<>@,;:\\\"/[]?={}").find(static_cast<char>(c)) !=
            std::string_view::npos)
      return false;
  return true;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const std::string* HttpRequest::header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers)
    if (name == lowerName) return &value;
  return nullptr;
}

int parseRequestHead(std::string_view head, std::size_t maxHeaders, HttpRequest& out,
                     std::string& why) {
  // Nothing of an earlier request survives. After an error out holds whatever was parsed up to
  // there, so use it only when 0 is returned.
  out = {};
  auto bad = [&](int status, const char* reason) {
    why = reason;
    return status;
  };
  // Lines end in CRLF; a bare LF is taken as well, as most servers do.
  auto nextLine = [&](std::string_view& line) {
    if (head.empty()) return false;
    std::size_t nl = head.find('\n');
    // Without a newline nl is npos, and substr then takes all the rest as the last line.
    line = head.substr(0, nl);
    head = nl == std::string_view::npos ? std::string_view() : head.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
  };
  std::string_view line;
  if (!nextLine(line)) return bad(400, "empty request");
  const std::size_t sp1 = line.find(' ');
  // Exactly two spaces are allowed: "GET /a HTTP/1.1" splits into three parts, while "GET /a b
  // HTTP/1.1" has a third space and gets a 400.
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos || line.find(' ', sp2 + 1) != std::string_view::npos)
    return bad(400, "malformed request line");
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!isToken(method)) return bad(400, "malformed method");
  if (target.empty() || target.front() != '/') return bad(400, "the target must be a path");
  for (unsigned char c : target)
    if (c <= 32 || c >= 127) return bad(400, "malformed target");
  if (version == "HTTP/1.1")
    out.minor = 1;
  else if (version == "HTTP/1.0")
    out.minor = 0;
  else
    return bad(400, "not HTTP/1.0 or 1.1");
  out.method = std::string(method);
  const std::size_t q = target.find('?');
  out.path = std::string(target.substr(0, q));
  out.query = q == std::string_view::npos ? std::string() : std::string(target.substr(q + 1));

  bool haveLength = false;
  // Ends at the empty line or when the text runs out, so a head without its closing empty line is
  // accepted too.
  while (nextLine(line)) {
    if (line.empty()) break;
    if (line.front() == ' ' || line.front() == '\t')
      return bad(400, "folded header lines are not accepted");
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return bad(400, "malformed header line");
    if (out.headers.size() >= maxHeaders) return bad(431, "too many header fields");
    std::string name = lower(line.substr(0, colon));
    const std::string_view value = trim(line.substr(colon + 1));
    for (unsigned char c : value)
      if ((c < 32 && c != '\t') || c == 127) return bad(400, "control character in a header value");
    if (name == "content-length") {
      std::size_t n = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size())
        return bad(400, "malformed Content-Length");
      // A repeated equal length passes; 5 and then 6 is refused, as the end of the body would be
      // ambiguous.
      if (haveLength && n != out.contentLength) return bad(400, "conflicting Content-Length");
      haveLength = true;
      out.contentLength = n;
    } else if (name == "transfer-encoding") {
      // Chunked bodies carry their own sizes, which contentLength cannot express.
      return bad(501, "request bodies must come with a Content-Length");
    } else if (name == "connection") {
      const std::string v = lower(value);
      if (v.find("close") != std::string::npos)
        out.keepAlive = false;
      else if (v.find("keep-alive") != std::string::npos && out.minor == 0)
        out.keepAlive = true;
    }
    out.headers.emplace_back(std::move(name), std::string(value));
  }
  // HTTP/1.0 closes unless the client asks otherwise, so what the loop set is replaced here, also
  // when no Connection header came.
  if (out.minor == 0) {
    const std::string* c = out.header("connection");
    out.keepAlive = c && lower(*c).find("keep-alive") != std::string::npos;
  }
  return 0;
}

// Keys are compared undecoded and the first match wins: "a=1&a=2" gives "1" for a. A key without
// "=" gives "", the same as a missing key.
std::string queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (pair.substr(0, eq) != key) continue;
    const std::string_view raw =
        eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A percent sign without two hex digits after it is kept as it stands: "%41" becomes "A",
      // while "%4" and "%zz" stay unchanged.
      if (raw[i] == '%' && i + 2 < raw.size() && hexDigit(raw[i + 1]) >= 0 &&
          hexDigit(raw[i + 2]) >= 0) {
        out += static_cast<char>(hexDigit(raw[i + 1]) * 16 + hexDigit(raw[i + 2]));
        i += 2;
      } else if (raw[i] == '+') {
        out += ' ';
      } else {
        out += raw[i];
      }
    }
    return out;
  }
  return "";
}

}  // namespace vr::dashboard
