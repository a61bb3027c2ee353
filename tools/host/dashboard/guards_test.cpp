// The request checks that keep other sites' pages from driving the rig.
#include "tools/host/dashboard/guards.h"

#include <gtest/gtest.h>

namespace vr::dashboard {
namespace {

// Runs one table of Host values against a loopback and a network address, to show that the extra
// loopback names depend on what is bound and not on the header alone.
TEST(DashboardGuards, HostHeaderNamesOnlyTheBoundAddress) {
  const ServeAddress loop{"127.0.0.1", 8765};
  const ServeAddress lan{"10.1.2.3", 9000};
  struct Case {
    const char* header;
    // A reference, so each row points at loop or lan above, which must outlive the table.
    const ServeAddress& bound;
    bool allowed;
  };
  const Case cases[] = {
      {"127.0.0.1:8765", loop, true},
      {"localhost:8765", loop, true},
      {"LOCALHOST:8765", loop, true},
      {"127.0.0.1:8766", loop, false},     // another port
      {"127.0.0.1", loop, false},          // port 80 implied
      {"evil.example:8765", loop, false},  // a rebound DNS name
      {"127.0.0.1.evil.example:8765", loop, false},
      {"localhost.:8765", loop, false},
      {"", loop, false},
      {"127.0.0.1:", loop, false},
      {"127.0.0.1:8765:8765", loop, false},
      {"127.0.0.1:99999", loop, false},
      {"10.1.2.3:9000", lan, true},
      {"localhost:9000", lan, false},  // not bound to loopback
      {"127.0.0.1:9000", lan, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(hostHeaderAllowed(c.header, c.bound), c.allowed) << c.header;
}

TEST(DashboardGuards, OriginMustBeTheDashboardItself) {
  const ServeAddress loop{"127.0.0.1", 8765};
  EXPECT_TRUE(originAllowed("http://127.0.0.1:8765", loop));
  EXPECT_TRUE(originAllowed("http://localhost:8765", loop));
  EXPECT_FALSE(originAllowed("https://127.0.0.1:8765", loop));
  EXPECT_FALSE(originAllowed("http://evil.example", loop));
  EXPECT_FALSE(originAllowed("null", loop));  // sandboxed frames, file: pages
  EXPECT_FALSE(originAllowed("", loop));
}

TEST(DashboardGuards, ServeAddressParsing) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:8765", true, "127.0.0.1", 8765},
      {"localhost:9000", true, "127.0.0.1", 9000},
      {":9001", true, "127.0.0.1", 9001},
      {"127.0.0.2", true, "127.0.0.2", 8765},
      {"127.0.0.1:0", true, "127.0.0.1", 0},
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:-1", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {"example.com:80", false, "", 0},
      {"256.0.0.1:80", false, "", 0},
      {"1.2.3:80", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"9000", true, "127.0.0.1", 9000},
      {"99999", false, "", 0},
      {"", true, "127.0.0.1", 8765},
  };
  for (const Case& c : cases) {
    ServeAddress a;
    std::string error;
    // ASSERT ends the test at the first wrong verdict, since the host and port checks below would
    // mean nothing after it.
    ASSERT_EQ(parseServeAddress(c.text, a, error), c.ok) << c.text << ": " << error;
    // Refused rows need a reason but no address, so their host and port columns are placeholders
    // that go unread.
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    EXPECT_EQ(a.host, c.host) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
}

TEST(DashboardGuards, TokensAreFreshAndComparedWhole) {
  const std::string a = makeToken(), b = makeToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(tokenMatches(a, a));
  EXPECT_FALSE(tokenMatches(b, a));
  // One digit short, then one too long: a matching prefix is not enough in either direction.
  EXPECT_FALSE(tokenMatches(a.substr(0, 31), a));
  EXPECT_FALSE(tokenMatches(a + "0", a));
  EXPECT_FALSE(tokenMatches("", a));
  EXPECT_FALSE(tokenMatches("", ""));  // no token configured accepts nothing
}

}  // namespace
}  // namespace vr::dashboard
