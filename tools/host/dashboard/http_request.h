#pragma once
// An HTTP/1.1 request head as the dashboard's server reads it: the request
// line and the header fields, strictly (no folded lines, no field without a
// colon, one Content-Length, no chunked bodies: the page sends none). Pure
// functions over the bytes the server received; called on its I/O thread.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vr::dashboard {

struct HttpRequest {
  std::string method;
  std::string path;   // before '?', not decoded (the routes are plain ASCII)
  std::string query;  // after '?', "" when none
  int minor = 1;      // HTTP/1.minor
  std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
  std::size_t contentLength = 0;
  bool keepAlive = true;

  // The value of the field `lowerName`, null when absent.
  const std::string* header(std::string_view lowerName) const;
};

// Parses `head` (up to, not including, the empty line). 0 when good, else
// the status to answer (400, 431, 501) with `why`.
int parseRequestHead(std::string_view head, std::size_t maxHeaders, HttpRequest& out,
                     std::string& why);

// The percent-decoded value of `key` in a query ("a=1&b=2"), "" if absent.
std::string queryValue(std::string_view query, std::string_view key);

}  // namespace vr::dashboard
