/*
 * Checks the cue scaling, the text conversion and the idle path after a refused init, all without
 * a fan port.
 */
#include "wind/wind_output.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vr::wind {
namespace {

TEST(WindByte, ScalesZeroToHundredOntoAByte) {
  struct Case {
    double cue;
    int byte;
  };
  // The scaled value is truncated, not rounded: 50 gives 127.5 and so 127, 0.3 gives 0.765 and so
  // 0.
  for (const Case& c : {Case{50.0, 127}, Case{100.0, 255}, Case{150.0, 255}, Case{1e300, 255},
                        Case{-5.0, 0}, Case{0.0, 0}, Case{0.3, 0}, Case{0.4, 1}, Case{99.9, 254},
                        Case{std::nan(""), 0}, Case{-INFINITY, 0}, Case{INFINITY, 255}})
    EXPECT_EQ(windByte(c.cue), c.byte) << c.cue;
}

TEST(WindInit, Utf16TextsBecomeUtf8) {
  EXPECT_EQ(utf16ToUtf8(u"COM5"), "COM5");
  // The literal is split because the f is a hex digit and would extend the \xbc escape.
  EXPECT_EQ(utf16ToUtf8(u"L\u00fcfter\u20ac"),
            "L\xc3\xbc"
            "fter\xe2\x82\xac");
  EXPECT_EQ(utf16ToUtf8(u"\U0001F300"), "\xf0\x9f\x8c\x80");
  const char16_t lone[] = {u'A', 0xD800, u'B', 0};
  EXPECT_EQ(utf16ToUtf8(lone),
            "A\xef\xbf\xbd"
            "B");
  EXPECT_EQ(utf16ToUtf8(nullptr), "");
}

TEST(WindInit, AnUnknownPortFailsAndTheOutputStaysIdle) {
  WindSerial wind;
  EXPECT_FALSE(initWindSerial(wind, u"VRNOFANPORT", 9600, u"8N1", 20));
  EXPECT_FALSE(wind.isInit());
  // Neither running nor initialised, so updateWindOutput falls through both branches and start is
  // not called.
  updateWindOutput(wind, 50.0, true);
  EXPECT_FALSE(wind.isRunning());
  wind.pause();  // no port: nothing to write, nothing breaks
  wind.stop();
}

}  // namespace
}  // namespace vr::wind
