// Parser of filter strings. Runs on the host thread that installs a string;
// the chain it builds is private until the caller publishes the handle.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <system_error>
#include <utility>

#include "cueing/filter.h"

namespace vr::cueing {

namespace {

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Could appear in the text of a number, untrimmed.
bool mayBeInNumber(char c) {
  return isHexDigit(c) || c == 'x' || c == '+' || c == '-' || c == '.' || c == ',' || isSpace(c);
}

// "0x..." as an unsigned 32-bit value, "-0x..." as a signed 64-bit one.
// Empty digit strings ("0x", "-0x") are not a number.
std::optional<double> readHex(std::string_view digits, bool negative) {
  if (digits.empty()) return std::nullopt;
  for (char c : digits)
    if (!isHexDigit(c)) return std::nullopt;
  const char* first = digits.data();
  const char* last = first + digits.size();
  if (!negative) {
    std::uint32_t value = 0;
    auto [ptr, ec] = std::from_chars(first, last, value, 16);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return static_cast<double>(value);
  }
  std::uint64_t magnitude = 0;
  auto [ptr, ec] = std::from_chars(first, last, magnitude, 16);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  constexpr std::uint64_t kMinMagnitude = std::uint64_t{1} << 63;
  if (magnitude > kMinMagnitude) return std::nullopt;
  const std::int64_t value =
      magnitude == kMinMagnitude ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
  return static_cast<double>(value);
}

// Digits, signs and points only (',' counts as a point); the longest leading
// decimal number is used and the rest ignored, so 1.2.3 reads as 1.2.
// Overflow, or a non-zero value that would round to 0, is no number.
std::optional<double> readDecimal(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (c == ',') c = '.';
    if (!((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) return std::nullopt;
  }
  std::size_t pos = 0;
  const bool plus = !s.empty() && s[0] == '+';
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) ++pos;
  const std::size_t numberStart = plus ? 1 : 0;  // from_chars takes '-' but not '+'
  std::size_t digits = 0;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++digits;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos, ++digits;
  }
  if (digits == 0) return std::nullopt;
  double value = 0.0;
  const char* first = s.data() + numberStart;
  const char* last = s.data() + pos;
  auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
  if (ec != std::errc() || ptr != last) return std::nullopt;
  return value;
}

std::optional<double> readNumber(std::string_view text) {
  if (text.substr(0, 2) == "0x") return readHex(text.substr(2), false);
  if (text.substr(0, 3) == "-0x") return readHex(text.substr(3), true);
  return readDecimal(text);
}

enum class Check { None, NoNumberLeft, AtLeastOne, DistinctInputRange };

struct KeywordRule {
  std::string_view keyword;
  FilterKind kind;
  int pops;
  Check check;
};

constexpr std::array<KeywordRule, 18> kRules = {{
    {"EMALP", FilterKind::Emalp, 1, Check::AtLeastOne},
    {"EMAHP", FilterKind::Emahp, 1, Check::AtLeastOne},
    {"MUL", FilterKind::Mul, 1, Check::None},
    {"GAIN", FilterKind::Gain, 1, Check::None},
    {"LOGISTIC", FilterKind::Logistic, 2, Check::None},
    {"CROP", FilterKind::Crop, 2, Check::None},
    {"ROLLOVER", FilterKind::Rollover, 1, Check::None},
    {"REMAP", FilterKind::Remap, 4, Check::DistinctInputRange},
    {"NOISE", FilterKind::Noise, 3, Check::None},
    {"BITSCALE", FilterKind::Bitscale, 2, Check::None},
    {"BITSCALESIGNED", FilterKind::BitscaleSigned, 2, Check::None},
    {"SINUS", FilterKind::Sinus, 2, Check::None},
    {"ABS", FilterKind::Abs, 0, Check::NoNumberLeft},
    {"SETVALUE", FilterKind::SetValue, 1, Check::None},
    {"ADD", FilterKind::Add, 1, Check::None},
    {"SPIKE", FilterKind::Spike, 4, Check::None},
    {"EDYNLP", FilterKind::Edynlp, 3, Check::None},
    {"LDYNLP", FilterKind::Ldynlp, 3, Check::None},
}};

// Keywords are case-insensitive; compared without building an upper-case copy.
bool equalsUpper(std::string_view text, std::string_view keyword) {
  if (text.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

const KeywordRule* findRule(std::string_view keyword) {
  for (const KeywordRule& rule : kRules)
    if (equalsUpper(keyword, rule.keyword)) return &rule;
  return nullptr;
}

std::shared_ptr<FilterSys> invalidChain() { return std::make_shared<FilterSys>(); }

}  // namespace

std::optional<double> popTrailingNumber(std::string_view& argument) {
  // Search back for the last ';' but give up at the first character no
  // number can contain: the read would fail on it anyway, and this keeps
  // parsing of deeply nested strings linear instead of rescanning each level.
  std::size_t semicolon = argument.size();
  while (semicolon > 0) {
    const char c = argument[semicolon - 1];
    if (c == ';') break;
    if (!mayBeInNumber(c)) return std::nullopt;
    --semicolon;
  }
  if (semicolon == 0) return std::nullopt;
  --semicolon;
  if (semicolon + 1 == argument.size()) return std::nullopt;
  const std::optional<double> value = readNumber(trim(argument.substr(semicolon + 1)));
  if (value) argument = argument.substr(0, semicolon);
  return value;
}

std::string FilterError::text() const {
  if (position == 0) return expected;
  return "at character " + std::to_string(position) + ": " + expected;
}

namespace {

// The keyword list a refusal names, from the rule table itself.
std::string keywordList() {
  std::string list = "VALUE";
  for (const KeywordRule& rule : kRules) list += ", " + std::string(rule.keyword);
  return list;
}

// At most 24 characters of a piece of the text, quoted, for a reason.
std::string quoted(std::string_view piece) {
  constexpr std::size_t kShown = 24;
  if (piece.size() > kShown) return "'" + std::string(piece.substr(0, kShown)) + "...'";
  return "'" + std::string(piece) + "'";
}

std::string parameterWord(int n) { return n == 1 ? "1 number" : std::to_string(n) + " numbers"; }

// Why popTrailingNumber found no number at the end of `args`, the text
// between a keyword's parentheses: the scan it makes, told in words. `at`
// gives a piece's 1-based character in the whole text.
template <class At>
void explainMissingNumber(std::string_view args, const KeywordRule& rule, int index, At at,
                          FilterError& why) {
  std::size_t semicolon = args.size();
  while (semicolon > 0 && args[semicolon - 1] != ';' && mayBeInNumber(args[semicolon - 1]))
    --semicolon;
  const std::string which = "parameter " + std::to_string(index + 1) + " of " +
                            std::string(rule.keyword) + " (it takes " + parameterWord(rule.pops) +
                            " after its inner expression, each after a ';')";
  if (semicolon > 0 && args[semicolon - 1] != ';') {
    // Stopped on a character no number has: the number may still be what
    // follows the last ';', if no parenthesis comes after that ';'.
    const std::size_t last = args.rfind(';');
    if (last != std::string_view::npos && args.find_first_of("()", last) == std::string_view::npos)
      semicolon = last + 1;
  }
  if (semicolon == 0 || args[semicolon - 1] != ';') {
    why.position = at(args.substr(args.size()));
    why.expected = "expected ';' and " + which;
    return;
  }
  const std::string_view number = args.substr(semicolon);
  why.position = at(number);
  if (trim(number).empty()) {
    why.expected = "expected a number after ';' as " + which;
    return;
  }
  why.expected =
      "expected a number (digits with ',' or '.' as the decimal point, or 0x and hex "
      "digits) as " +
      which + ", found " + quoted(trim(number));
}

}  // namespace

std::shared_ptr<FilterSys> parseFilterString(std::string_view text, FilterError* why) {
  // Trimmed once only: white space left around an inner expression fails it.
  std::string_view t = trim(text);
  std::shared_ptr<FilterSys> handle;
  std::shared_ptr<FilterSys> tail;  // innermost node so far, so each append is O(1)

  const auto append = [&](FilterKind kind, const double(&p)[4]) {
    const auto chain = appendNode(tail, kind, static_cast<float>(p[0]), static_cast<float>(p[1]),
                                  static_cast<float>(p[2]), static_cast<float>(p[3]));
    if (!handle) {
      handle = chain;
      tail = chain;
      return;
    }
    std::lock_guard<std::mutex> lock(tail->mutex);
    tail = tail->inner;
  };
  // Every piece is a view into `text`, so its place is a pointer difference.
  const auto at = [&](std::string_view piece) {
    return static_cast<std::size_t>(piece.data() - text.data()) + 1;
  };
  const auto refuse = [&](std::size_t position, std::string expected) {
    if (why) *why = FilterError{position, std::move(expected)};
    return invalidChain();
  };

  for (;;) {
    if (t == "VALUE") {
      append(FilterKind::Value, {0.0, 0.0, 0.0, 0.0});
      handle->valid.store(true, std::memory_order_release);
      return handle;
    }
    const std::size_t open = t.find('(');
    const std::size_t close = t.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
      if (!why) return invalidChain();
      const std::string_view inner = trim(t);
      if (inner.empty())
        return refuse(
            at(t), handle
                       ? "expected an inner expression (VALUE at the core) inside the parentheses"
                       : "expected a filter expression such as GAIN(VALUE;2), found nothing");
      if (inner.data() != t.data() || inner.size() != t.size())
        return refuse(at(inner.data() != t.data() ? t : t.substr(inner.size())),
                      "unexpected white space: only the whole text may have white space around it");
      if (open != std::string_view::npos)
        return refuse(at(t.substr(open)), "expected ')' closing this '('");
      if (close != std::string_view::npos)
        return refuse(at(t.substr(close)), "')' without a '(' before it");
      if (equalsUpper(t, "VALUE"))
        return refuse(at(t), "expected VALUE in capitals, found " + quoted(t));
      return refuse(at(t), "expected VALUE or a keyword with its arguments in parentheses, found " +
                               quoted(t));
    }
    const std::string_view keyword = trim(t.substr(0, open));
    const KeywordRule* rule = findRule(keyword);
    if (rule == nullptr) {
      if (keyword.empty()) return refuse(at(t.substr(open)), "expected a keyword before '('");
      return refuse(at(keyword),
                    "unknown keyword " + quoted(keyword) + ": expected one of " + keywordList());
    }

    std::string_view args = t.substr(open + 1, close - open - 1);
    double p[4] = {0.0, 0.0, 0.0, 0.0};
    for (int i = rule->pops - 1; i >= 0; --i) {
      const std::string_view before = args;
      const std::optional<double> value = popTrailingNumber(args);
      if (!value) {
        if (!why) return invalidChain();
        FilterError e;
        explainMissingNumber(before, *rule, i, at, e);
        return refuse(e.position, std::move(e.expected));
      }
      p[i] = *value;
    }
    const std::string name(rule->keyword);
    switch (rule->check) {
      case Check::None: break;
      case Check::NoNumberLeft: {
        std::string_view probe = args;
        if (popTrailingNumber(probe))
          return refuse(at(args.substr(probe.size())),
                        name + " takes no parameter: expected ')' after its inner expression");
        break;
      }
      case Check::AtLeastOne:
        if (p[0] < 1.0)
          return refuse(at(keyword),
                        "the parameter of " + name + " (a sample count) must be 1 or more");
        break;
      case Check::DistinctInputRange:
        if (std::fabs(p[1] - p[0]) < 1e-9)
          return refuse(at(keyword),
                        "the input range of REMAP is empty: its first two parameters must differ");
        break;
    }
    append(rule->kind, p);
    t = args;
  }
}

}  // namespace vr::cueing
