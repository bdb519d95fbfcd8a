#include "core/line_breaks.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace pinslate {
namespace {

TEST(NormaliseLineBreaks, LoneBreaksBecomePairs) {
  struct Case {
    std::u16string input;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"", u""},
      {u"abc", u"abc"},
      {u"a\nb", u"a\r\nb"},
      {u"a\rb", u"a\r\nb"},
      {u"a\r\nb", u"a\r\nb"},
      {u"a\r\r\nb", u"a\r\n\r\nb"},
      {u"a\n\rb", u"a\r\n\r\nb"},
      {u"\n\n", u"\r\n\r\n"},
      {u"\r\r", u"\r\n\r\n"},
      {u"\r", u"\r\n"},
      {u"\n", u"\r\n"},
      {u"a\r\n", u"a\r\n"},
      {u"a\r", u"a\r\n"},
      {u"a\0\nb"s, u"a\0\r\nb"s},
      // Characters that hold 0x0A or 0x0D in one of their bytes are no line breaks.
      {u"\u0A0D\u0D0A\n", u"\u0A0D\u0D0A\r\n"},
      {u"\u2028\x85", u"\u2028\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseLineBreaks(c.input), c.expected) << testing::PrintToString(c.input);
  }
}

}  // namespace
}  // namespace pinslate
