#pragma once
// For decoder tests: the committed recordings under sources/testdata
// (VR_TESTDATA_DIR), read whole, and the numbers of one key of a JSON file
// in document order. A missing file fails the test that asked for it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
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

// A datagram of `size` zero bytes with the floats of a fields file (lines
// "offset name value", # comments) placed at their offsets; the number of
// fields read goes to `fields`. A line that does not read, or a field past
// the datagram, fails the test that asked.
inline std::vector<std::uint8_t> datagramFromFields(const std::string& name, std::size_t size,
                                                    int& fields) {
  std::vector<std::uint8_t> b(size, 0);
  std::istringstream in(readTestdataText(name));
  std::string line;
  fields = 0;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream row(line);
    std::size_t at;
    std::string field;
    double value;
    if (!(row >> at >> field >> value) || at + 4 > size) {
      ADD_FAILURE() << name << ": " << line;
      continue;
    }
    const float v = static_cast<float>(value);
    std::memcpy(b.data() + at, &v, 4);
    ++fields;
  }
  return b;
}

}  // namespace vr::sources::testing
