#pragma once
// For decoder tests: the committed recordings under sources/testdata
// (VR_TESTDATA_DIR), read whole, and the numbers of one key of a JSON file
// in document order. A missing file fails the test that asked for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vr::sources::testing {

inline std::string testdataPath(const std::string& name) {
  return std::string(VR_TESTDATA_DIR) + "/" + name;
}

inline std::vector<std::uint8_t> readTestdata(const std::string& name) {
  std::ifstream in(testdataPath(name), std::ios::binary);
  EXPECT_TRUE(in.good()) << "missing " << testdataPath(name);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string readTestdataText(const std::string& name) {
  const std::vector<std::uint8_t> b = readTestdata(name);
  return std::string(b.begin(), b.end());
}

// Every number that follows "key": in the JSON text, in document order.
inline std::vector<double> jsonNumbers(const std::string& json, const std::string& key) {
  std::vector<double> out;
  const std::string tag = "\"" + key + "\":";
  for (std::size_t at = json.find(tag); at != std::string::npos; at = json.find(tag, at + 1))
    out.push_back(std::strtod(json.c_str() + at + tag.size(), nullptr));
  return out;
}

}  // namespace vr::sources::testing
