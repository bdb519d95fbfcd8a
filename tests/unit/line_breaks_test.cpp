#include "core/line_breaks.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace pinslate {
namespace {

// Lead bytes of a double-byte code page shaped like code page 932.
LeadByteTable ShiftJisLike() {
  LeadByteTable table = NoLeadBytes();
  for (int b = 0x81; b <= 0x9F; ++b) table[static_cast<std::size_t>(b)] = true;
  for (int b = 0xE0; b <= 0xFC; ++b) table[static_cast<std::size_t>(b)] = true;
  return table;
}

struct Case {
  std::string input;
  std::string expected;
};

void ExpectAll(const std::vector<Case>& cases, const LeadByteTable& leads) {
  for (const Case& c : cases) {
    EXPECT_EQ(NormaliseLineBreaks(c.input, leads), c.expected) << testing::PrintToString(c.input);
  }
}

TEST(NormaliseLineBreaks, SingleByteCodePage) {
  ExpectAll({
                {"", ""},
                {"abc", "abc"},
                {"a\nb", "a\r\nb"},
                {"a\rb", "a\r\nb"},
                {"a\r\nb", "a\r\nb"},
                {"a\r\r\nb", "a\r\n\r\nb"},
                {"a\n\rb", "a\r\n\r\nb"},
                {"\n\n", "\r\n\r\n"},
                {"\r\r", "\r\n\r\n"},
                {"\r", "\r\n"},
                {"\n", "\r\n"},
                {"a\r\n", "a\r\n"},
                {"a\r", "a\r\n"},
                {"a\0\nb"s, "a\0\r\nb"s},
                {"\x82\nx", "\x82\r\nx"},  // no lead bytes here
            },
            NoLeadBytes());
}

TEST(NormaliseLineBreaks, TrailByteIsNeverALineBreak) {
  ExpectAll({
                {"\x82\nx", "\x82\nx"},
                {"\x82\rx", "\x82\rx"},
                {"\x82\r\n", "\x82\r\r\n"},  // the LF after the pair stands alone
                {"\x82\x82\n", "\x82\x82\r\n"},  // pairs are taken two bytes at a time
                {"\n\x82\n", "\r\n\x82\n"},
                {"a\x82", "a\x82"},  // lead byte at the very end
                {"\x82", "\x82"},
                {"\x7F\n\xA0\r", "\x7F\r\n\xA0\r\n"},  // bytes that are no lead bytes
            },
            ShiftJisLike());
}

}  // namespace
}  // namespace pinslate
