/*
 * Checks that filter strings parse into the right chain of nodes and that the chain gives the
 * expected numbers, call after call. parseFilterString returns a handle on the outermost node, and
 * evaluate takes one input through the chain per call, so for kinds with memory the number and
 * order of calls decide the result. Table tests run their cases in a loop, with SCOPED_TRACE
 * naming the case that failed. Oscillator and noise nodes are also compared with a second node or
 * a reference layer that has to advance in step with them.
 */
#include "cueing/filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "cueing/noise.h"

namespace vr::cueing {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.14159265358979323846;

// Strings, whether they parse, and one input -> output of the parsed chain.
struct ParseCase {
  std::string text;
  bool valid;
  // Only read when valid is true, so rows for rejected strings leave input and expected at their
  // defaults.
  double input = 0.0;
  double expected = 0.0;
};

// Chains are worked from the inside out: GAIN(ADD(VALUE;1);2) with input 3 gives 3 + 1 = 4, then 4
// * 2 = 8. Because the semicolon separates parameters, a comma can serve as a decimal separator,
// so 2,5 and 2.5 are the same number.
TEST(FilterParse, AcceptsAndRejectsStrings) {
  const ParseCase cases[] = {
      {"VALUE", true, 3.0, 3.0},
      {" \tVALUE \n", true, 3.0, 3.0},  // the whole string is trimmed once
      {"", false},
      {"   ", false},
      {"value", false},
      {"Value", false},
      {"GAIN( VALUE;2)", false},  // inner text is not trimmed again
      {"GAIN(VALUE ;2)", false},
      {"gain(VALUE;2)", true, 3.0, 6.0},
      {"GaIn (VALUE;2)", true, 3.0, 6.0},
      {"GAIN( ADD(VALUE;1);2)", true, 3.0, 8.0},  // space before a keyword is fine
      {"GAIN(ADD(VALUE;1);2)", true, 3.0, 8.0},
      {"GAIN(VALUE;2,5)", true, 2.0, 5.0},
      {"GAIN(VALUE;2.5)", true, 2.0, 5.0},
      {"GAIN(VALUE;0x10)", true, 1.0, 16.0},
      {"GAIN(VALUE;-0x10)", true, 1.0, -16.0},
      {"GAIN(VALUE;0xfF)", true, 1.0, 255.0},
      {"GAIN(VALUE;0xFFFFFFFF)", true, 1.0, 4294967296.0},  // stored as float
      {"GAIN(VALUE;0x100000000)", false},                   // more than 32 bits
      {"GAIN(VALUE;-0x100000000)", true, 1.0, -4294967296.0},
      {"GAIN(VALUE;-0x8000000000000000)", true, 1.0, -9223372036854775808.0},
      {"GAIN(VALUE;-0x8000000000000001)", false},
      {"GAIN(VALUE;0X10)", false},
      {"GAIN(VALUE;0x)", false},
      {"GAIN(VALUE;0x1g)", false},
      {"GAIN(VALUE;-0x-1)", false},
      {"GAIN(VALUE;1e3)", false},
      {"GAIN(VALUE;abc)", false},
      {"GAIN(VALUE;)", false},
      {"GAIN(VALUE; )", false},
      {"GAIN(VALUE;-)", false},
      {"GAIN(VALUE;+-2)", false},
      {"GAIN(VALUE;1 2)", false},
      {"GAIN(VALUE;+2)", true, 3.0, 6.0},
      {"GAIN(VALUE;.5)", true, 4.0, 2.0},
      {"GAIN(VALUE;5.)", true, 1.0, 5.0},
      {"GAIN(VALUE;1.2.3)", true, 1.0, static_cast<float>(1.2)},
      {"GAIN(VALUE;3-2)", true, 1.0, 3.0},                   // the rest after a number is ignored
      {"GAIN(VALUE;" + std::string(400, '9') + ")", false},  // beyond double range
      {"GAIN(VALUE; 2 )", true, 3.0, 6.0},
      {"GAIN(VALUE;2)xyz", true, 3.0, 6.0},
      {"GAIN(VALUE)", false},
      {"GAIN(VALUE;1;2)", false},
      {"GAIN(ABS(VALUE);1;2)", true, -3.0, 6.0},  // extra leading parameter falls outside
      {"GAIN(VALUE;2", false},
      {"GAINVALUE;2)", false},
      {"GAIN)VALUE;2(", false},
      {"VALUE(VALUE)", false},
      {"FOO(VALUE;1)", false},
      {"(VALUE;1)", false},
      {"ABS(VALUE)", true, -2.5, 2.5},
      {"ABS(VALUE;1)", false},
      {"ABS(VALUE;)", false},
      {"EMALP(VALUE;0.5)", false},
      {"EMAHP(VALUE;0.99)", false},
      {"EMALP(VALUE;1)", true, 4.0, 4.0},
      {"REMAP(VALUE;1;1;0;5)", false},
      {"REMAP(VALUE;0;10;0;100)", true, 5.0, 50.0},
      {"CROP(VALUE;-1)", false},
      {"NOISE(VALUE;1;100)", false},
      {"SPIKE(VALUE;1;1;2)", false},
      {"LDYNLP(VALUE;1;1)", false},
      {"CROP(EMALP(VALUE;1);-1;1)", true, 5.0, 1.0},
      {"MUL(SETVALUE(VALUE;4);0,5)", true, 9.0, 2.0},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto h = parseFilterString(c.text);
    // Rejected text still yields a non-null handle; rejection shows only in its valid flag. This
    // must be an ASSERT because the lines below dereference h.
    ASSERT_TRUE(h);
    EXPECT_EQ(h->valid.load(), c.valid);
    if (c.valid) {
      EXPECT_DOUBLE_EQ(evaluate(h, c.input), c.expected);
    } else {
      // The invalid chain is a lone default node that always gives 0.
      EXPECT_EQ(h->kind, FilterKind::Value);
      EXPECT_TRUE(h->name.empty());
      EXPECT_EQ(h->inner, nullptr);
      // Infinity is among the inputs because it tells a constant 0 from an input multiplied by 0,
      // which would be NaN.
      for (double x : {1.0, -7.5, kInf}) EXPECT_EQ(evaluate(h, x), 0.0);
    }
  }
}

TEST(FilterParse, PopTrailingNumberCutsOnlyOnSuccess) {
  struct Case {
    std::string text;
    bool found;
    double value;
    std::string rest;
  } cases[] = {
      {"VALUE;1;2", true, 2.0, "VALUE;1"},
      {"VALUE;1; 2,5 ", true, 2.5, "VALUE;1"},
      {"A(B;1) ;-0x10", true, -16.0, "A(B;1) "},
      {"VALUE;2;", false, 0.0, "VALUE;2;"},
      {"VALUE", false, 0.0, "VALUE"},
      {"VALUE;x2", false, 0.0, "VALUE;x2"},
      {"VALUE;2)", false, 0.0, "VALUE;2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The view points into c.text, which outlives it. Cutting narrows only the view, so the case
    // text stays whole.
    std::string_view arg = c.text;
    const auto v = popTrailingNumber(arg);
    EXPECT_EQ(v.has_value(), c.found);
    // An empty optional must not be dereferenced, and the check above does not stop the test when
    // it fails.
    if (v) {
      EXPECT_EQ(*v, c.value);
    }
    EXPECT_EQ(arg, c.rest);
  }
}

// The handle is the operation applied last, and inner leads step by step towards VALUE. Each inner
// link owns the next node, while outer is a plain back pointer that owns nothing.
TEST(FilterParse, BuildsChainOutermostFirstWithFloatParameters) {
  auto h = parseFilterString("GAIN(EMALP(VALUE;10);0.1)");
  ASSERT_TRUE(h->valid);
  EXPECT_EQ(h->kind, FilterKind::Gain);
  EXPECT_EQ(h->name, "GAIN");
  // Comparing with the double 0.1 would fail, since 0.1f widened to double is a slightly different
  // number.
  EXPECT_EQ(h->p1, 0.1f);  // narrowed to float when stored
  EXPECT_EQ(h->outer, nullptr);
  FilterSys* lp = h->inner.get();
  ASSERT_NE(lp, nullptr);
  EXPECT_EQ(lp->kind, FilterKind::Emalp);
  EXPECT_EQ(lp->name, "EMALP");
  EXPECT_EQ(lp->p1, 10.0f);
  EXPECT_EQ(lp->p2, 0.0f);
  EXPECT_EQ(lp->outer, h.get());
  FilterSys* v = lp->inner.get();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->kind, FilterKind::Value);
  EXPECT_EQ(v->name, "VALUE");
  EXPECT_EQ(v->inner, nullptr);
  EXPECT_EQ(v->outer, lp);
  EXPECT_FALSE(lp->valid);  // only the handle carries the flag
  // shared_from_this works only on an object already owned by a shared_ptr, so this also proves
  // how inner nodes are held.
  EXPECT_EQ(v->shared_from_this().get(), v);

  auto n = parseFilterString("NOISE(VALUE;1;100;7)");
  ASSERT_TRUE(n->valid);
  ASSERT_TRUE(n->noise);
  EXPECT_EQ(n->noise->period, 100.0f);
  EXPECT_EQ(h->noise, nullptr);
}

TEST(FilterParse, KindNames) {
  EXPECT_EQ(filterKindName(FilterKind::Value), "VALUE");
  EXPECT_EQ(filterKindName(FilterKind::BitscaleSigned), "BITSCALESIGNED");
  EXPECT_EQ(filterKindName(FilterKind::Ldynlp), "LDYNLP");
  // 19 and -1 lie past either end of the known kinds, so the lookup has to guard both sides before
  // it picks a name.
  EXPECT_EQ(filterKindName(static_cast<FilterKind>(19)), "UNKNOWN");
  EXPECT_EQ(filterKindName(static_cast<FilterKind>(-1)), "UNKNOWN");
}

// A null handle starts a new chain; otherwise the new node goes below the current innermost one
// and the same handle comes back. Nodes are therefore appended in the reverse of the order in
// which they act on the input.
TEST(FilterAppend, AppendsInnermostAndKeepsTheHandle) {
  auto h = appendNode(nullptr, FilterKind::Add, 1.0f);
  EXPECT_EQ(appendNode(h, FilterKind::Gain, 2.0f), h);
  EXPECT_EQ(appendNode(h, FilterKind::Value), h);
  EXPECT_EQ(h->inner->kind, FilterKind::Gain);
  EXPECT_EQ(h->inner->inner->kind, FilterKind::Value);
  EXPECT_EQ(h->inner->inner->outer, h->inner.get());
  EXPECT_EQ(evaluate(h, 3.0), 0.0);  // built by hand: not valid until marked
  h->valid = true;
  EXPECT_EQ(evaluate(h, 3.0), 7.0);  // (3 * 2) + 1
  // A null handle is allowed and counts as an invalid chain, giving 0.
  EXPECT_EQ(evaluate(std::shared_ptr<FilterSys>{}, 3.0), 0.0);
  // A kind outside the table is named UNKNOWN and passes its input on.
  auto u = appendNode(nullptr, static_cast<FilterKind>(42), 5.0f);
  appendNode(u, FilterKind::Value);
  u->valid = true;
  EXPECT_EQ(u->name, "UNKNOWN");
  EXPECT_EQ(evaluate(u, 3.0), 3.0);
}

// Stateful chains: a sequence of inputs and the outputs they give.
struct SequenceCase {
  std::string text;
  std::vector<double> inputs;
  std::vector<double> expected;
  double tolerance;
  // These scales are listed in a different order from evaluate's arguments, where the value scale
  // comes first.
  double lowPassScale = 1.0;
  double highPassScale = 1.0;
  double valueScale = 1.0;
};

// With divisor d, the low pass moves its state by (x - state) / d: for d = 10 and input 1 it gives
// 0.1, then 0.1 + 0.9 / 10 = 0.19. The high pass returns what is left, 0.9 and then 0.81. For
// LDYNLP the step from 0 to 11 exceeds the threshold 1 by 10, so the state moves by 11 / 10 = 1.1.
TEST(FilterEvaluate, StatefulSequences) {
  const SequenceCase cases[] = {
      {"EMALP(VALUE;10)", {1, 1, 1, 1}, {0.1, 0.19, 0.271, 0.3439}, 1e-6},
      {"EMAHP(VALUE;10)", {1, 1, 1, 1}, {0.9, 0.81, 0.729, 0.6561}, 1e-6},
      {"EMALP(VALUE;5)", {1, 1}, {0.1, 0.19}, 1e-6, 2.0},  // d = N * lowPassScale
      {"EMALP(VALUE;5)", {1, 2}, {1, 2}, 0.0, 0.1},        // |d| < 1 -> 1
      {"EMAHP(VALUE;5)", {1, 1}, {0.9, 0.81}, 1e-6, 1.0, 2.0},
      {"VALUE", {1.5, -2}, {3, -4}, 0.0, 1.0, 1.0, 2.0},
      {"EMALP(VALUE;10)", {2, 2}, {0.4, 0.76}, 1e-6, 1.0, 1.0, 2.0},  // value scale feeds in
      // Steps within the threshold pass through at full precision.
      {"LDYNLP(VALUE;1;1;0)", {0.5, 0.3, -0.1}, {0.5, 0.3, -0.1}, 0.0},
      {"LDYNLP(VALUE;1;1;0)", {11, 11}, {1.1, 1.1 + 9.9 / 8.9}, 1e-6},  // w = excess
      {"EDYNLP(VALUE;1;1;0)", {11}, {0.11}, 1e-7},                      // w = excess^2
      {"SPIKE(VALUE;1;1;3;0)", {11}, {0.011}, 1e-8},                    // w = excess^p3
      {"SPIKE(VALUE;1;1;0,5;0)", {11}, {11 / std::sqrt(10.0)}, 1e-6},
      {"LDYNLP(VALUE;1;0.01;0)", {11}, {11}, 1e-6},          // w < 1 -> undamped
      {"LDYNLP(VALUE;1;1;0)", {11, 1.5}, {1.1, 1.5}, 1e-6},  // back within 1 of state
  };
  for (const SequenceCase& c : cases) {
    SCOPED_TRACE(c.text);
    auto h = parseFilterString(c.text);
    ASSERT_TRUE(h->valid);
    // One handle takes the whole sequence, so each output depends on the inputs before it. Parsing
    // again inside this loop would reset the state.
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
      const double y = evaluate(h, c.inputs[i], c.valueScale, c.lowPassScale, c.highPassScale);
      // A tolerance of 0 asks for exact equality, used where the value must come through without
      // rounding.
      if (c.tolerance == 0.0)
        EXPECT_EQ(y, c.expected[i]) << i;
      else
        EXPECT_NEAR(y, c.expected[i], c.tolerance) << i;
    }
  }
}

// Stateless kinds: input -> output.
struct MapCase {
  std::string text;
  double input;
  double expected;
  double tolerance = 0.0;
};

// Some rows worked out: ROLLOVER reflects at the bound, so 190 becomes 2 * 180 - 190 = 170, and
// 540 becomes 360 - 540 = -180, which is already inside. LOGISTIC is L * tanh(k * x / L). REMAP
// from 10..0 to 0..1 turns 2.5 into (2.5 - 10) / (0 - 10) = 0.75, so a reversed input range works.
TEST(FilterEvaluate, StatelessMaps) {
  const MapCase cases[] = {
      {"CROP(VALUE;-1;1)", 5, 1},
      {"CROP(VALUE;-1;1)", -5, -1},
      {"CROP(VALUE;-1;1)", 0.25, 0.25},
      {"CROP(VALUE;2;1)", 0, 2},  // lo > hi gives lo
      {"CROP(VALUE;2;1)", 5, 2},
      {"ROLLOVER(VALUE;180)", 190, 170},
      {"ROLLOVER(VALUE;180)", -190, -170},
      {"ROLLOVER(VALUE;180)", 540, -180},
      {"ROLLOVER(VALUE;180)", 180, 180},
      {"ROLLOVER(VALUE;180)", -45, -45},
      {"LOGISTIC(VALUE;10;1)", 0, 0},
      {"LOGISTIC(VALUE;10;1)", 1e9, 10, 1e-9},
      {"LOGISTIC(VALUE;10;1)", -1e9, -10, 1e-9},
      {"LOGISTIC(VALUE;10;1)", 30, 10 * std::tanh(3.0), 1e-9},
      {"LOGISTIC(VALUE;10;2)", 1e-3, 2e-3, 1e-8},  // slope k at zero
      {"LOGISTIC(VALUE;-10;1)", 30, -10 * std::tanh(-3.0), 1e-9},
      {"LOGISTIC(VALUE;0;1)", 5, 1e-9, 1e-15},  // L replaced by 1e-9
      {"BITSCALE(VALUE;65535;100)", 65535, 100},
      {"BITSCALE(VALUE;65535;100)", 70000, 100},
      {"BITSCALE(VALUE;65535;100)", -5, 0},
      {"BITSCALE(VALUE;65535;100)", 32767.5, 50},
      {"BITSCALE(VALUE;0;100)", 5, 0},
      {"BITSCALESIGNED(VALUE;32767;1)", -40000, -1},
      {"BITSCALESIGNED(VALUE;32767;1)", 40000, 1},
      {"BITSCALESIGNED(VALUE;32767;1)", -32767.0 / 2, -0.5},
      {"BITSCALESIGNED(VALUE;0;1)", 5, 0},
      {"REMAP(VALUE;1;2;3;5)", 1.5, 4},
      {"REMAP(VALUE;10;0;0;1)", 2.5, 0.75},
      {"ABS(VALUE)", -3, 3},
      {"SETVALUE(VALUE;-4)", 123, -4},
      {"ADD(VALUE;-0,5)", 2, 1.5},
      {"MUL(VALUE;-2)", 2, -4},
  };
  for (const MapCase& c : cases) {
    // The input is part of the trace because many rows share the same filter text.
    SCOPED_TRACE(c.text + " x=" + std::to_string(c.input));
    auto h = parseFilterString(c.text);
    ASSERT_TRUE(h->valid);
    const double y = evaluate(h, c.input);
    if (c.tolerance == 0.0)
      EXPECT_EQ(y, c.expected);
    else
      EXPECT_NEAR(y, c.expected, c.tolerance);
  }
}

// The written reflection loop, for inputs where it is known to end.
double reflectLoop(double x, double b) {
  while (x > b || x < -b) x = x > 0 ? 2 * b - x : -2 * b - x;
  // A NaN comes back unchanged, as both loop comparisons are false for it. An infinite x only
  // flips its sign and would never get here.
  return x;
}

TEST(FilterEvaluate, RolloverMatchesTheReflectionLoopBitForBit) {
  // Inputs that settle within a few dozen reflections: the loop's result exactly.
  for (float b : {180.0f, 90.0f, 1.5f, 0.001f}) {
    for (double turns : {1.01, -1.01, 2.7, -3.3, 5.0, -5.0, 9.999, 15.25, -31.9}) {
      // The small offset keeps inputs away from exact multiples of the bound. For b = 180 and
      // turns = 1.01, x is about 385.82, and one reflection gives 360 - 385.82 = -25.82.
      const double x = turns * b * 2 + 0.123456789 * b;
      SCOPED_TRACE(std::to_string(b) + " " + std::to_string(x));
      auto h = parseFilterString("ROLLOVER(VALUE;" + std::to_string(b) + ")");
      ASSERT_TRUE(h->valid);
      const double y = evaluate(h, x);
      // The loop runs with the stored p1 rather than b, so both sides fold at the bound the node
      // really uses after the trip through text.
      EXPECT_EQ(y, reflectLoop(x, h->p1));
      EXPECT_LE(std::fabs(y), h->p1);
    }
  }
}

// Two reflections shift a value by four bounds, 720 for a bound of 180, which is why fmod by 720
// may replace the long loop for 1e300. With bound 0 the loop would swap 5 and -5 forever, so a
// bound of 0 or below gives 0 at once. A NaN input stays NaN even then.
TEST(FilterEvaluate, RolloverFarOutAndDegenerateBoundsTerminate) {
  struct Case {
    std::string text;
    double input;
    double expected;  // NaN means NaN is expected
    double tolerance;
  } cases[] = {
      // Far out: the closed form agrees with the (long) loop.
      {"ROLLOVER(VALUE;180)", 1e6, reflectLoop(1e6, 180), 1e-9},
      {"ROLLOVER(VALUE;180)", -1e6 - 0.5, reflectLoop(-1e6 - 0.5, 180), 1e-9},
      {"ROLLOVER(VALUE;180)", 123456789.123, reflectLoop(123456789.123, 180), 1e-6},
      {"ROLLOVER(VALUE;1)", 1e7 + 0.25, reflectLoop(1e7 + 0.25, 1), 1e-6},
      // So large that a reflection no longer changes it: 1e300 = 720 * k + r.
      {"ROLLOVER(VALUE;180)", 1e300, reflectLoop(std::fmod(1e300, 720.0), 180), 0.0},
      {"ROLLOVER(VALUE;180)", kInf, kNaN, 0.0},
      {"ROLLOVER(VALUE;180)", -kInf, kNaN, 0.0},
      {"ROLLOVER(VALUE;180)", kNaN, kNaN, 0.0},
      // No interval to fold into.
      {"ROLLOVER(VALUE;0)", 5, 0, 0.0},
      {"ROLLOVER(VALUE;0)", 0, 0, 0.0},
      {"ROLLOVER(VALUE;-5)", 3, 0, 0.0},
      {"ROLLOVER(VALUE;-5)", -100, 0, 0.0},
      {"ROLLOVER(VALUE;-5)", kInf, 0, 0.0},
      {"ROLLOVER(VALUE;0)", kNaN, kNaN, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " x=" + std::to_string(c.input));
    auto h = parseFilterString(c.text);
    ASSERT_TRUE(h->valid);
    const double y = evaluate(h, c.input);
    // NaN is unequal to everything, itself included, so it needs its own check.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(y)) << y;
    } else {
      EXPECT_NEAR(y, c.expected, c.tolerance);
      // Only a positive bound describes an interval the result can lie in.
      if (h->p1 > 0) {
        EXPECT_LE(std::fabs(y), h->p1);
      }
    }
  }
}

// At 1 Hz a 2 ms tick advances the phase by 2 * pi * 0.002 = 0.004 * pi, and the phase moves
// before the sine is taken, so the first output is already one step in. After 125 ticks it is pi /
// 2, and after 500 a full turn.
TEST(FilterEvaluate, SinusIgnoresInputAndRepeatsEvery500Ticks) {
  auto a = parseFilterString("SINUS(VALUE;1;1)");
  auto b = parseFilterString("SINUS(VALUE;1;1)");
  ASSERT_TRUE(a->valid);
  std::vector<double> ya;
  for (int i = 0; i < 1500; ++i) {
    ya.push_back(evaluate(a, 0.0));
    ASSERT_EQ(evaluate(b, 1000.0 * i - 3.0), ya.back()) << i;  // input discarded
  }
  EXPECT_NEAR(ya[0], std::sin(0.004 * kPi), 1e-7);
  EXPECT_NEAR(ya[124], 1.0, 1e-6);  // quarter turn after 125 ticks
  // Later cycles are compared with a tolerance because the phase is summed up tick by tick and
  // gathers rounding error.
  for (int i = 0; i < 1000; ++i) ASSERT_NEAR(ya[i + 500], ya[i], 1e-4) << i;
  for (double y : ya) ASSERT_LE(std::fabs(y), 1.0);

  auto scaled = parseFilterString("SINUS(VALUE;2,5;50)");  // 50 Hz: ten ticks per cycle
  std::vector<double> ys;
  for (int i = 0; i < 30; ++i) ys.push_back(evaluate(scaled, 0.0));
  // At 50 Hz a tick is 0.2 * pi, so the second output is the sine of two steps.
  EXPECT_NEAR(ys[1], 2.5 * std::sin(0.4 * kPi), 1e-5);
  for (int i = 0; i < 20; ++i) EXPECT_NEAR(ys[i + 10], ys[i], 1e-5) << i;
  EXPECT_GT(scaled->state, 0.0f);
  EXPECT_LE(scaled->state, 2 * kPi);  // phase wrapped
}

// A negative frequency runs the same wave backwards, and its phase stays
// bounded however long it runs.
TEST(FilterEvaluate, SinusWithNegativeFrequencyStaysBounded) {
  auto forward = parseFilterString("SINUS(VALUE;1;1)");
  auto backward = parseFilterString("SINUS(VALUE;1;-1)");
  for (int i = 0; i < 2000; ++i)
    ASSERT_NEAR(evaluate(backward, 0.0), -evaluate(forward, 0.0), 1e-4) << i;

  // Here one tick spans an enormous number of turns, so taking off a single turn per tick could
  // not keep the phase in range.
  auto extreme = parseFilterString("SINUS(VALUE;1;-0x8000000000000000)");
  ASSERT_TRUE(extreme->valid);
  for (int i = 0; i < 100000; ++i) {
    const double y = evaluate(extreme, 0.0);
    ASSERT_TRUE(std::fabs(y) <= 1.0) << i << " " << y;  // false for NaN
    ASSERT_GE(extreme->state, -2 * kPi) << i;
  }
}

TEST(FilterEvaluate, NoiseNodesFollowTheirSeed) {
  auto a = parseFilterString("NOISE(VALUE;1;100;7)");
  auto b = parseFilterString("NOISE(VALUE;1;100;7)");
  // 7,9 reads as 7.9 and the seed is truncated to 7, so this node must follow a and b exactly.
  auto c = parseFilterString("NOISE(VALUE;1;100;7,9)");
  auto silent = parseFilterString("NOISE(VALUE;0;100;7)");
  auto reference = createNoiseLayer(1.0f, 100.0f, 7.0f);
  for (int i = 0; i < 2000; ++i) {
    const double x = 0.001 * i;
    const double y = evaluate(a, x);
    // The reference layer has to advance exactly once per pass, like the nodes; an extra call
    // would shift its sequence. Widening the noise to double before adding makes the comparison
    // exact.
    ASSERT_EQ(y, x + static_cast<double>(reference->nextNoise())) << i;
    ASSERT_EQ(evaluate(b, x), y) << i;
    ASSERT_EQ(evaluate(c, x), y) << i;
    ASSERT_EQ(evaluate(silent, x), x) << i;
  }
  // Periods below one tick keep the output finite and bounded.
  for (const char* text : {"NOISE(VALUE;3;1;7)", "NOISE(VALUE;3;0;7)", "NOISE(VALUE;3;-50;7)"}) {
    SCOPED_TRACE(text);
    auto h = parseFilterString(text);
    ASSERT_TRUE(h->valid);
    for (int i = 0; i < 5000; ++i) {
      const double y = evaluate(h, 0.0);
      ASSERT_TRUE(std::isfinite(y) && std::fabs(y) <= 3.0) << i;
    }
  }
}

// State lives in the nodes, so parsing the same text again starts afresh. After 300 ticks the 7 Hz
// sine has run 0.6 s * 7 = 4.2 cycles, so a phase carried over from the first chain would show at
// once.
TEST(FilterEvaluate, ReinstallingRestartsState) {
  const std::string text = "GAIN(SINUS(NOISE(EMALP(VALUE;10);1;50;3);1;7);2)";
  auto first = parseFilterString(text);
  std::vector<double> y1;
  for (int i = 0; i < 300; ++i) y1.push_back(evaluate(first, 1.0));
  auto second = parseFilterString(text);
  for (int i = 0; i < 300; ++i) ASSERT_EQ(evaluate(second, 1.0), y1[i]) << i;
}

TEST(FilterChain, DeepNestingParsesEvaluatesAndReleases) {
  // Far deeper than any rig profile: parsing, evaluation and release must not
  // recurse per node (the Windows main thread has a 1 MB stack by default).
  constexpr int kDepth = 200000;
  std::string text;
  for (int i = 0; i < kDepth; ++i) text += "ABS(";
  text += "VALUE";
  // One closing bracket per ABS makes the last kDepth characters all brackets, which the edit near
  // the end relies on.
  text.append(kDepth, ')');
  auto h = parseFilterString(text);
  ASSERT_TRUE(h->valid);
  EXPECT_EQ(evaluate(h, -2.0), 2.0);
  // An inner node kept alive beyond its chain is left with no outer link.
  std::shared_ptr<FilterSys> middle = h->inner->inner;
  // This drops the owner of the nodes above middle. Its outer link does not own its target, so
  // unless it is cleared it would point at freed memory.
  h.reset();
  EXPECT_EQ(middle->outer, nullptr);
  middle.reset();

  // The character kDepth places from the end is the first closing bracket, the one of the
  // innermost ABS. The error thus sits at the greatest depth, and the rejection path has to cope
  // with it too.
  text.replace(text.size() - kDepth, 1, ";1)");  // innermost ABS now has a parameter
  EXPECT_FALSE(parseFilterString(text)->valid);
}

}  // namespace
}  // namespace vr::cueing
