// Arbitrary filter strings through the parser, and arbitrary samples through
// whatever chain comes out. Input layout: the filter text up to the first NUL
// byte; any bytes after it are read as raw doubles (inputs and scales), so
// NaN, infinities and huge values reach every kind.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cueing/filter.h"

namespace {
constexpr double kFixedInputs[] = {0.0,    1.0,    -1.0,     190.0,     -540.0, 1e300,
                                   -1e300, 5e-324, INFINITY, -INFINITY, NAN};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  const void* nul = std::memchr(data, 0, size);
  const std::size_t textSize = nul ? static_cast<const std::uint8_t*>(nul) - data : size;
  const std::string_view filter(text, textSize);

  auto handle = vr::cueing::parseFilterString(filter);
  if (!handle) std::abort();
  // Parsing is deterministic, and asking why changes nothing: a refusal
  // has a reason whose place lies within the text or just past its end.
  vr::cueing::FilterError why;
  if (vr::cueing::parseFilterString(filter, &why)->valid != handle->valid.load()) std::abort();
  if (!handle->valid && (why.expected.empty() || why.position > filter.size() + 1)) std::abort();

  const bool valid = handle->valid;
  for (int round = 0; round < 3; ++round) {
    for (double x : kFixedInputs) {
      const double y = vr::cueing::evaluate(handle, x);
      if (!valid && y != 0.0) std::abort();
    }
  }

  // Raw doubles after the NUL: sample, value scale, low-pass scale, high-pass scale.
  const std::uint8_t* raw = nul ? static_cast<const std::uint8_t*>(nul) + 1 : data + size;
  std::size_t left = static_cast<std::size_t>(data + size - raw);
  for (int i = 0; i < 64 && left >= 4 * sizeof(double); ++i) {
    double v[4];
    std::memcpy(v, raw, sizeof v);
    raw += sizeof v;
    left -= sizeof v;
    const double y = vr::cueing::evaluate(handle, v[0], v[1], v[2], v[3]);
    if (!valid && y != 0.0) std::abort();
  }
  return 0;
}
