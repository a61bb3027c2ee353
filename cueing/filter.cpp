#include "cueing/filter.h"

#include <array>

#include "cueing/noise.h"

namespace vr::cueing {

namespace {
// Indexed by FilterKind.
constexpr std::array<std::string_view, 19> kKindNames = {
    "VALUE",    "EMALP", "EMAHP", "MUL",      "GAIN",           "LOGISTIC", "CROP",
    "ROLLOVER", "REMAP", "NOISE", "BITSCALE", "BITSCALESIGNED", "SINUS",    "ABS",
    "SETVALUE", "ADD",   "SPIKE", "EDYNLP",   "LDYNLP"};
}  // namespace

std::string_view filterKindName(FilterKind kind) {
  const auto index = static_cast<std::int32_t>(kind);
  if (index < 0 || index >= static_cast<std::int32_t>(kKindNames.size())) return "UNKNOWN";
  return kKindNames[static_cast<std::size_t>(index)];
}

FilterSys::~FilterSys() {
  // Default destruction would recurse once per nested node. Unhook each
  // inner node we solely own before dropping it, so each destructor below
  // sees an empty inner and the whole chain goes in a flat loop.
  std::shared_ptr<FilterSys> next = std::move(inner);
  while (next && next.use_count() == 1) {
    std::shared_ptr<FilterSys> after;
    {
      std::lock_guard<std::mutex> lock(next->mutex);
      after = std::move(next->inner);
      next->outer = nullptr;
    }
    next = std::move(after);
  }
  if (next) {
    // Someone else still holds the rest of the chain: its outer node is gone.
    std::lock_guard<std::mutex> lock(next->mutex);
    next->outer = nullptr;
  }
}

std::shared_ptr<FilterSys> appendNode(std::shared_ptr<FilterSys> chain, FilterKind kind, float p1,
                                      float p2, float p3, float p4) {
  auto node = std::make_shared<FilterSys>();
  node->kind = kind;
  node->name = filterKindName(kind);
  node->p1 = p1;
  node->p2 = p2;
  node->p3 = p3;
  node->p4 = p4;
  if (kind == FilterKind::Noise) node->noise = createNoiseLayer(p1, p2, p3);
  if (!chain) return node;

  FilterSys* innermost = &innermostNode(*chain);
  {
    std::lock_guard<std::mutex> lock(innermost->mutex);
    innermost->inner = node;
  }
  {
    std::lock_guard<std::mutex> lock(node->mutex);
    node->outer = innermost;
  }
  return chain;
}

}  // namespace vr::cueing
