// Filter expressions: the small text language rig owners use to shape each
// motion cue, e.g. GAIN(EMALP(VALUE;10);2).
//
// A string is parsed once (on the host thread that installs it) into a chain
// of FilterSys nodes; the handle is the outermost node. The game-source thread
// then runs one sample per axis through the chain every 2 ms tick with
// evaluate(), which never allocates and never blocks for long.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vr::cueing {

class NoiseLayer;

// Node kinds; the numbers are part of the host-visible language definition.
enum class FilterKind : std::int32_t {
  Value = 0,
  Emalp = 1,
  Emahp = 2,
  Mul = 3,
  Gain = 4,
  Logistic = 5,
  Crop = 6,
  Rollover = 7,
  Remap = 8,
  Noise = 9,
  Bitscale = 10,
  BitscaleSigned = 11,
  Sinus = 12,
  Abs = 13,
  SetValue = 14,
  Add = 15,
  Spike = 16,
  Edynlp = 17,
  Ldynlp = 18,
};

// Keyword text of a kind ("EMALP", ...); "UNKNOWN" outside 0-18.
std::string_view filterKindName(FilterKind kind);

// One node of a parsed chain. Always created under shared ownership; the
// holder of the outermost node (the handle) owns the whole chain through the
// inner references. Parameters and links are fixed once parsing is done;
// state is touched only by the single thread that evaluates the chain.
class FilterSys : public std::enable_shared_from_this<FilterSys> {
 public:
  FilterSys() = default;
  FilterSys(const FilterSys&) = delete;
  FilterSys& operator=(const FilterSys&) = delete;
  // Releases a long chain iteratively, so a pathological string with
  // thousands of nested keywords cannot overflow the stack when dropped.
  ~FilterSys();

  FilterKind kind = FilterKind::Value;
  std::string_view name;  // points at a static keyword; empty on the invalid node
  float p1 = 0.0f;
  float p2 = 0.0f;
  float p3 = 0.0f;
  float p4 = 0.0f;
  float state = 0.0f;                 // running value (low passes), or phase (SINUS)
  std::shared_ptr<FilterSys> inner;   // empty on the innermost VALUE node
  FilterSys* outer = nullptr;         // non-owning; empty on the outermost node
  std::shared_ptr<NoiseLayer> noise;  // NOISE nodes only
  std::mutex mutex;                   // guards inner and outer
  std::atomic<bool> valid{false};     // meaningful on the handle only
};

// The innermost node of the chain below `node` (node itself when it has no
// inner node), each link read under its own node's lock. Inline: the tick's
// evaluate walks it for every chain.
inline FilterSys& innermostNode(FilterSys& node) {
  FilterSys* n = &node;
  for (;;) {
    FilterSys* below;
    {
      std::lock_guard<std::mutex> lock(n->mutex);
      below = n->inner.get();
    }
    if (below == nullptr) return *n;
    n = below;
  }
}

// Why a string was refused: the character where the parser stopped (1 for
// the first character of the text as given; 0 when the refusal is not about
// one place) and what it expected there.
struct FilterError {
  std::size_t position = 0;
  std::string expected;
  // "at character 12: expected ')' closing the '(' of EMALP", or the bare
  // reason when there is no position.
  std::string text() const;
};

// Parses a filter string. Always returns a handle; handle->valid tells
// whether the text parsed. A failed parse gives a lone default node (kind 0,
// empty name) with valid clear, which evaluates to 0, and fills *why when
// given. Which strings parse does not depend on why.
// Called from host threads; allocates, so never on the tick.
std::shared_ptr<FilterSys> parseFilterString(std::string_view text, FilterError* why = nullptr);

// Takes the last ';'-separated number off the end of an argument text.
// On success the argument is cut back to the text before that ';' and the
// number is returned; on any failure the argument is left unchanged.
std::optional<double> popTrailingNumber(std::string_view& argument);

// Creates a node (and, for NOISE, its generator) and makes it the new
// innermost node of chain. An empty chain gets the node as its handle;
// otherwise the same handle comes back.
std::shared_ptr<FilterSys> appendNode(std::shared_ptr<FilterSys> chain, FilterKind kind,
                                      float p1 = 0.0f, float p2 = 0.0f, float p3 = 0.0f,
                                      float p4 = 0.0f);

// Runs one sample through the chain and returns the result (0 for an invalid
// or empty handle). Called on the game-source thread, 32 chains per 2 ms
// tick: no allocation, one short lock per node and direction of the walk.
double evaluate(FilterSys& handle, double input, double valueScale = 1.0, double lowPassScale = 1.0,
                double highPassScale = 1.0);
double evaluate(const std::shared_ptr<FilterSys>& handle, double input, double valueScale = 1.0,
                double lowPassScale = 1.0, double highPassScale = 1.0);

}  // namespace vr::cueing
