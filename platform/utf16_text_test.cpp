#include "platform/utf16_text.h"

#include <gtest/gtest.h>

namespace vr::platform {
namespace {

TEST(Utf16ToUtf8, EncodesEveryLengthAndReplacesLoneSurrogates) {
  struct Case {
    std::u16string in;
    std::string out;
  };
  const Case cases[] = {
      {u"", ""},
      {u"COM5", "COM5"},
      {u"L\u00fcfter\u20ac",
       "L\xc3\xbc"
       "fter\xe2\x82\xac"},                 // two- and three-byte forms
      {u"\U0001F300", "\xf0\x9f\x8c\x80"},  // a surrogate pair
      {std::u16string{u'A', 0xD800, u'B'},
       "A\xef\xbf\xbd"
       "B"},                                                         // high without low
      {std::u16string{u'A', 0xDC00}, "A\xef\xbf\xbd"},               // low without high
      {std::u16string{0xD83C}, "\xef\xbf\xbd"},                      // high at the very end
      {std::u16string{0xDC00, 0xD83C}, "\xef\xbf\xbd\xef\xbf\xbd"},  // reversed pair
  };
  for (const Case& c : cases) EXPECT_EQ(utf16ToUtf8(std::u16string_view(c.in)), c.out);
}

TEST(Utf16ToUtf8, ZeroTerminatedStopsAtTheZeroAndNullIsEmpty) {
  const char16_t text[] = {u'C', u'O', u'M', 0, u'X', 0};
  EXPECT_EQ(utf16ToUtf8(text), "COM");
  EXPECT_EQ(utf16ToUtf8(static_cast<const char16_t*>(nullptr)), "");
}

}  // namespace
}  // namespace vr::platform
