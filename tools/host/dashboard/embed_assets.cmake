# Turns the page's files into one C++ source for the host binary.
#   cmake -DOUT=<file.cpp> -DLIST=<file of url=path lines> -P embed_assets.cmake
# Run at build time (a custom command), so editing a page file or updating
# the chart library rebuilds the host with the new bytes.
file(STRINGS "${LIST}" FILES)
set(body "")
set(table "")
set(n 0)
foreach(entry IN LISTS FILES)
  string(FIND "${entry}" "=" eq)
  string(SUBSTRING "${entry}" 0 ${eq} url)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${entry}" ${from} -1 path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "dashboard asset missing: ${path} (run npm ci in tools/host/dashboard)")
  endif()
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){32})" "\\1\n" bytes "${bytes}")
  if(path MATCHES "\\.html$")
    set(mime "text/html; charset=utf-8")
  elseif(path MATCHES "\\.js$")
    set(mime "text/javascript; charset=utf-8")
  elseif(path MATCHES "\\.css$")
    set(mime "text/css; charset=utf-8")
  elseif(path MATCHES "\\.svg$")
    set(mime "image/svg+xml")
  else()
    set(mime "application/octet-stream")
  endif()
  string(APPEND body "const unsigned char asset${n}[] = {\n${bytes}0};\n")
  string(APPEND table "    {\"${url}\", \"${mime}\", asset${n}, ${size}},\n")
  math(EXPR n "${n} + 1")
endforeach()
file(WRITE "${OUT}.tmp"
"// Generated from the dashboard's page files by embed_assets.cmake: do not edit.
#include \"tools/host/dashboard/assets.h\"

namespace vr::dashboard {
namespace {
${body}}  // namespace

const Asset* findAsset(std::string_view url) {
  static const Asset assets[] = {
${table}  };
  for (const Asset& a : assets)
    if (url == a.url) return &a;
  return nullptr;
}

}  // namespace vr::dashboard
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
