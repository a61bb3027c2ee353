#pragma once
// Helpers for the tests that run against rigsim on ptys (tests/with_rigsim.sh
// starts it): its control files, its FE FE command frames and its reports.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vr::link::rigtest {

// rigsim's port directory, in the form this process opens files by (a Z:
// path under Wine).
inline std::string rigDir() {
  const char* d = std::getenv("VR_RIGSIM_DIR");
  return d ? d : "";
}

// Replaces the identification behaviour of one port, read by rigsim on the
// next request ("reply=2 crc delay=60 garbage=5", "" for the start options).
inline void setReply(const std::string& port, const std::string& options) {
  std::ofstream(rigDir() + "/reply-" + port, std::ios::trunc) << options << "\n";
}

// An FE FE frame carrying a rigsim command, with 0A 0D where the link
// writes its check value.
inline std::vector<std::uint8_t> commandFrame(const std::string& text) {
  std::vector<std::uint8_t> f = {0xFE, 0xFE, static_cast<std::uint8_t>(text.size() & 0xFF),
                                 static_cast<std::uint8_t>(text.size() >> 8)};
  f.insert(f.end(), text.begin(), text.end());
  f.push_back(0x0A);
  f.push_back(0x0D);
  return f;
}

// Parses "key=value key=value ..." of a rigsim report frame (FE FE, length,
// text, 0A 0D).
inline std::map<std::string, std::string> parseReport(const std::uint8_t* frame, std::size_t n) {
  std::map<std::string, std::string> out;
  if (n < 6 || frame[0] != 0xFE || frame[1] != 0xFE) return out;
  std::istringstream in(std::string(reinterpret_cast<const char*>(frame + 4), n - 6));
  for (std::string kv; in >> kv;) {
    const auto eq = kv.find('=');
    if (eq != std::string::npos) out[kv.substr(0, eq)] = kv.substr(eq + 1);
  }
  return out;
}

inline int count(const std::map<std::string, std::string>& r, const std::string& key) {
  auto it = r.find(key);
  return it == r.end() ? -1 : std::atoi(it->second.c_str());
}

}  // namespace vr::link::rigtest
