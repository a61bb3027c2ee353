#pragma once
// The page's files, embedded into the host at build time (embed_assets.cmake
// writes the table), so the dashboard needs no files beside the binary.
#include <cstddef>
#include <string_view>

namespace vr::dashboard {

struct Asset {
  const char* url;   // "/", "/app.js", ...
  const char* mime;  // Content-Type
  const unsigned char* bytes;
  std::size_t size;
};

// The asset served at `url`, or null.
const Asset* findAsset(std::string_view url);

}  // namespace vr::dashboard
