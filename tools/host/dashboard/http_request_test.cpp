// The request head parser: what the server accepts, and each malformed or
// oversized head it answers with a status instead of guessing.
#include <gtest/gtest.h>

#include "tools/host/dashboard/http_request.h"

namespace vr::dashboard {
namespace {

// Unlike the head the server cuts out before the blank line, this one still ends with the last
// field's line break, and the parser must take it too.
TEST(HttpRequestHead, ReadsTheRequestLineHeadersAndQuery) {
  HttpRequest r;
  std::string why;
  ASSERT_EQ(
      parseRequestHead("POST /api/filter?token=ab%20c&page=p1 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n"
                       "Content-Length: 12\r\nX-Vr-Token:  t0k \r\n",
                       64, r, why),
      0)
      << why;
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.path, "/api/filter");
  EXPECT_EQ(r.contentLength, 12u);
  EXPECT_TRUE(r.keepAlive);
  ASSERT_NE(r.header("x-vr-token"), nullptr);
  // The field was sent as X-Vr-Token with blanks on both sides of its value: the stored name is in
  // lower case and the value is trimmed.
  EXPECT_EQ(*r.header("x-vr-token"), "t0k");
  EXPECT_EQ(queryValue(r.query, "token"), "ab c");
  EXPECT_EQ(queryValue(r.query, "page"), "p1");
  // A key must match whole: "pag" is only the start of "page".
  EXPECT_EQ(queryValue(r.query, "pag"), "");
  EXPECT_EQ(queryValue("a=%zz%4", "a"), "%zz%4");  // a broken escape stays as it is
}

TEST(HttpRequestHead, ConnectionFollowsTheVersion) {
  // Without a Connection field, 1.1 keeps the connection and 1.0 closes it; the field overrides
  // either default, whatever its case.
  const std::pair<const char*, bool> cases[] = {
      {"GET / HTTP/1.1\r\nHost: h\r\n", true},
      {"GET / HTTP/1.1\r\nHost: h\r\nConnection: close\r\n", false},
      {"GET / HTTP/1.0\r\nHost: h\r\n", false},
      {"GET / HTTP/1.0\r\nHost: h\r\nConnection: Keep-Alive\r\n", true},
  };
  for (const auto& [head, keep] : cases) {
    HttpRequest r;
    std::string why;
    ASSERT_EQ(parseRequestHead(head, 64, r, why), 0) << head;
    EXPECT_EQ(r.keepAlive, keep) << head;
  }
}

TEST(HttpRequestHead, MalformedHeadsGetTheirStatus) {
  std::string many = "GET / HTTP/1.1\r\n";
  // Makes 65 fields, one more than the 64 allowed below, so the 431 comes from the count: the
  // parser is given no byte limit.
  for (int i = 0; i < 65; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
  // Chunked gets 501 rather than 400 because it is valid HTTP that this server does not support.
  const std::pair<std::string, int> cases[] = {
      {"", 400},
      {"GET /\r\n", 400},
      {"GET  / HTTP/1.1\r\n", 400},
      {"GET / HTTP/2\r\n", 400},
      {"GET http://evil/ HTTP/1.1\r\n", 400},
      {"GET /a\x01 HTTP/1.1\r\n", 400},
      {"G(T / HTTP/1.1\r\n", 400},
      {"GET / HTTP/1.1\r\nHost h\r\n", 400},
      {"GET / HTTP/1.1\r\nHost: h\r\n folded\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\x7f\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n", 501},
      {many, 431},
  };
  for (const auto& [head, status] : cases) {
    HttpRequest r;
    std::string why;
    EXPECT_EQ(parseRequestHead(head, 64, r, why), status) << head;
    // The server sends this text as the error in its answer, so a refusal must give one.
    EXPECT_FALSE(why.empty()) << head;
  }
}

}  // namespace
}  // namespace vr::dashboard
