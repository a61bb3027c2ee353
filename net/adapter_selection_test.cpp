/*
 * Drives selectPreferredAdapter with adapter lists built in memory, so no case depends on the
 * machine's own network. Each case compares the returned address and the complete log, line by
 * line and in order, which makes the log wording part of what is tested. The fixture gives the log
 * a folder of its own, and logLines strips the time stamps that would differ from run to run.
 */
#include "net/adapter_selection.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/folders.h"

namespace fs = std::filesystem;

namespace vr::net {
namespace {

using platform::AdapterList;
using platform::AdapterQueryStep;
using platform::AdapterRecord;

// The log lines without their time stamps: "INFO text" / "ERROR text".
std::vector<std::string> logLines(const fs::path& file) {
  // Binary mode leaves the line ends as written, so the carriage return is removed by hand below.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const bool info = line.rfind("[INFO] [", 0) == 0;
    // The search starts at 8, the length of "[INFO] [", to pass over the bracket that closes the
    // level and find the one that closes the time stamp. In "[ERROR] [" the level's bracket is at
    // 6, so the same start serves both.
    const std::size_t close = line.find("] ", 8);
    if (close == std::string::npos) {
      // A line of another shape is kept with a mark, so that it fails the comparison instead of
      // vanishing from it.
      out.push_back("?" + line);
      continue;
    }
    // Whatever does not begin with the INFO prefix is labelled ERROR. The 2 skips the bracket and
    // the space after the time stamp.
    out.push_back((info ? "INFO " : "ERROR ") + line.substr(close + 2));
  }
  return out;
}

AdapterRecord adapter(std::u16string name, std::uint32_t status, std::uint32_t type,
                      std::uint32_t metric, std::vector<platform::UnicastAddress> unicast) {
  AdapterRecord r;
  r.friendlyName = std::move(name);
  r.operStatus = status;
  r.ifType = type;
  r.ipv4Metric = metric;
  r.unicast = std::move(unicast);
  return r;
}

constexpr std::uint32_t kUp = platform::kOperStatusUp;
constexpr std::uint32_t kDown = platform::kOperStatusDown;
constexpr std::uint32_t kEth = platform::kIfTypeEthernet;
// An entry that is not IPv4; the selection passes over it without reading the address.
const platform::UnicastAddress kNoV4{false, 0};
platform::UnicastAddress v4(std::uint32_t a) { return {true, a}; }

// Gives every test a documents folder named after it, so that tests do not read each other's logs.
class AdapterSelection : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string docs;
    ASSERT_TRUE(platform::documentsFolder(docs));
    documents = (fs::path(docs) /
                 ("adapter_selection_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                    .string();
    // Clears what an interrupted earlier run may have left behind.
    fs::remove_all(documents);
    fs::create_directories(documents);
  }
  void TearDown() override { fs::remove_all(documents); }

  // Runs the selection on `list` with a log of its own; returns the lines.
  std::vector<std::string> select(const AdapterList& list, std::string& result) {
    {
      // The inner block destroys the log before its file is read back.
      base::ErrorLog log(documents);
      result = selectPreferredAdapter(list, log);
    }
    return logLines(fs::path(base::ErrorLog::logFolder(documents)) / "errorlog.txt");
  }
  std::string documents;
};

// One row of the table: `lines` is the entire expected log, so an extra line fails the case as
// surely as a missing one.
struct Case {
  const char* what;
  AdapterList list;
  std::string result;
  std::vector<std::string> lines;
};

// Leaves `step` at its default, which the cases rely on being `listed`.
AdapterList listed(std::vector<AdapterRecord> adapters) {
  AdapterList l;
  l.adapters = std::move(adapters);
  return l;
}

// The list carries no adapters. The code appears in the log for the two query failures, but not
// for a failed allocation.
AdapterList failed(AdapterQueryStep step, std::uint32_t code) {
  AdapterList l;
  l.step = step;
  l.code = code;
  return l;
}

TEST_F(AdapterSelection, WalksTheListAndLogsEveryStep) {
  const std::string start = "INFO Starting GetPreferredEthernetAdapter routine.";
  const std::string skip = "INFO Adapter is either inactive or not of type Ethernet. Skipping.";
  const std::string eth = "INFO Adapter is active and of type Ethernet.";
  const std::vector<Case> cases = {
      {"only wireless",
       listed({adapter(u"Wi-Fi", kUp, platform::kIfTypeWireless, 5, {v4(0xC0A80105)})}),
       "",
       {start, "INFO Examining adapter: Wi-Fi", skip, "ERROR No suitable adapter found."}},
      {"metrics 25 then 5: the second wins",
       listed({adapter(u"Ethernet", kUp, kEth, 25, {v4(0x0A000001)}),
               adapter(u"Ethernet 2", kUp, kEth, 5, {kNoV4, v4(0x0A000102), v4(0x0A000103)})}),
       "10.0.1.2",
       {start, "INFO Examining adapter: Ethernet", eth,
        "INFO Adapter has lower metric (25). Selecting this adapter.",
        "INFO Examining adapter: Ethernet 2", eth,
        "INFO Adapter has lower metric (5). Selecting this adapter.",
        "INFO Best adapter selected: Ethernet 2 with metric: 5",
        "INFO Selected adapter IP: 10.0.1.2"}},
      {"equal metrics: the first listed wins",
       listed({adapter(u"A", kUp, kEth, 10, {v4(0x0A000001)}),
               adapter(u"B", kUp, kEth, 10, {v4(0x0A000002)})}),
       "10.0.0.1",
       {start, "INFO Examining adapter: A", eth,
        "INFO Adapter has lower metric (10). Selecting this adapter.", "INFO Examining adapter: B",
        eth, "INFO Best adapter selected: A with metric: 10",
        "INFO Selected adapter IP: 10.0.0.1"}},
      {"the best has no IPv4 address: selected, empty result",
       listed({adapter(u"A", kUp, kEth, 30, {v4(0x0A000001)}), adapter(u"B", kUp, kEth, 3, {kNoV4}),
               adapter(u"C", kUp, kEth, 4, {})}),
       "",
       {start, "INFO Examining adapter: A", eth,
        "INFO Adapter has lower metric (30). Selecting this adapter.", "INFO Examining adapter: B",
        eth, "INFO Adapter has lower metric (3). Selecting this adapter.",
        "INFO Examining adapter: C", eth, "INFO Best adapter selected: B with metric: 3"}},
      {"down, loop-back, tunnel and metrics of 2^31-1 and above are never chosen",
       listed({adapter(u"down", kDown, kEth, 1, {v4(1)}),
               adapter(u"lo", kUp, platform::kIfTypeLoopback, 0, {v4(0x7F000001)}),
               adapter(u"tun", kUp, platform::kIfTypeTunnel, 0, {v4(2)}),
               adapter(u"max", kUp, kEth, 0x7FFFFFFF, {v4(3)}),
               adapter(u"huge", kUp, kEth, 0xFFFFFFFF, {v4(4)})}),
       "",
       {start, "INFO Examining adapter: down", skip, "INFO Examining adapter: lo", skip,
        "INFO Examining adapter: tun", skip, "INFO Examining adapter: max", eth,
        "INFO Examining adapter: huge", eth, "ERROR No suitable adapter found."}},
      {"no name, non-ASCII names and an unpaired surrogate",
       listed({adapter(u"", kDown, kEth, 0, {}),
               adapter(u"LAN-Verbindung \u00fc \U0001F600", kUp, kEth, 7, {v4(0xAC100001)}),
               adapter(std::u16string(u"x") + char16_t(0xD800) + u"y", kDown, kEth, 0, {})}),
       "172.16.0.1",
       {start, "INFO Examining adapter: ", skip,
        "INFO Examining adapter: LAN-Verbindung \xc3\xbc \xf0\x9f\x98\x80", eth,
        "INFO Adapter has lower metric (7). Selecting this adapter.",
        "INFO Examining adapter: x\xef\xbf\xbdy", skip,
        "INFO Best adapter selected: LAN-Verbindung \xc3\xbc \xf0\x9f\x98\x80 with metric: 7",
        "INFO Selected adapter IP: 172.16.0.1"}},
      {"size query fails",
       failed(AdapterQueryStep::sizeQueryFailed, 87),
       "",
       {start, "ERROR GetAdaptersAddresses failed during buffer size determination. Error: 87"}},
      {"allocation fails",
       failed(AdapterQueryStep::allocationFailed, 0),
       "",
       {start, "ERROR Memory allocation failed for adapterAddresses."}},
      {"query fails",
       failed(AdapterQueryStep::queryFailed, 111),
       "",
       {start, "ERROR GetAdaptersAddresses failed. Error: 111"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for the whole table, so the log folder is removed here to keep the lines of
    // one case out of the next.
    fs::remove_all(base::ErrorLog::logFolder(documents));
    // Starting from a text that no case expects shows that an empty result was really assigned.
    std::string result = "unset";
    EXPECT_EQ(select(c.list, result), c.lines);
    EXPECT_EQ(result, c.result);
  }
}

TEST(AdapterText, DottedDecimal) {
  EXPECT_EQ(ipv4Text(0), "0.0.0.0");
  EXPECT_EQ(ipv4Text(0xFFFFFFFF), "255.255.255.255");
  // Four different octets, so a swapped byte order would show: E8, 0B, 0C, 0E are 232, 11, 12, 14.
  EXPECT_EQ(ipv4Text(0xE80B0C0E), "232.11.12.14");
}

}  // namespace
}  // namespace vr::net
