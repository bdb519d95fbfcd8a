/*
 * Checks how the bytes of a note become UTF-16 text and go back again: the byte order mark picks
 * the encoding, a decoder makes the text, an encoder makes the bytes. The decoders are given the
 * bytes after the mark, while EncodeUtf8 and EncodeUtf16 put the mark in front themselves.
 * Decoding also ends the text at the first NUL and turns lone line breaks into pairs, and it
 * reports a cut and invalid input in separate flags. The decoding tests share one row type and one
 * comparison, so the same expectations hold for each encoding.
 */
#include "core/note_encoding.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

namespace pinslate {
namespace {

TEST(NoteEncoding, TheMarkDecidesAndEverythingElseIsAnsi) {
  struct Case {
    std::string bytes;
    NoteEncoding expected;
  };
  const Case cases[] = {
      {"", NoteEncoding::Ansi},
      {"abc", NoteEncoding::Ansi},
      {"\xEF\xBB\xBF", NoteEncoding::Utf8},
      {"\xEF\xBB\xBFx", NoteEncoding::Utf8},
      {"\xEF\xBB", NoteEncoding::Ansi},  // a mark cut short is text
      {"\xFF\xFE", NoteEncoding::Utf16Le},
      {"\xFE\xFF", NoteEncoding::Utf16Be},
      {"\xFF", NoteEncoding::Ansi},
      {"\xBB\xEF", NoteEncoding::Ansi},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectEncoding(c.bytes), c.expected) << testing::PrintToString(c.bytes);
  // The mark that is written must be the one detection recognises, or a saved note would be
  // decoded wrongly when next read.
  for (NoteEncoding e : {NoteEncoding::Utf8, NoteEncoding::Utf16Le, NoteEncoding::Utf16Be})
    EXPECT_EQ(DetectEncoding(ByteOrderMark(e)), e);
  EXPECT_EQ(ByteOrderMark(NoteEncoding::Ansi), "");
}

struct DecodeCase {
  const char* name;
  std::string bytes;  // after the mark
  std::u16string text;
  // What lies behind the NUL is not judged: "ab", NUL, FF is cut but not invalid.
  bool cutAtNul = false;
  // Bytes that do not decode leave U+FFFD in the text and decoding goes on, so the flag is what
  // reports the loss.
  bool invalid = false;
};

void Expect(const DecodeCase& c, const DecodedNote& got) {
  EXPECT_EQ(got.text, c.text) << c.name;
  EXPECT_EQ(got.cutAtNul, c.cutAtNul) << c.name;
  EXPECT_EQ(got.invalid, c.invalid) << c.name;
}

TEST(NoteEncoding, Utf8DecodesStrictlyAndNormalises) {
  // A failed sequence gives one U+FFFD for its first byte, and decoding resumes at the very next
  // byte. So E2 82 at the end gives two, ED A0 80 gives three, and the \n after a lone E2 still
  // becomes \r\n.
  const DecodeCase cases[] = {
      {"empty", "", u""},
      {"every length of sequence", "a\xC3\xA4\xE2\x89\xA5\xF0\x9F\x98\x80", u"a\u00E4\u2265\U0001F600"},
      {"limits", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF\xF4\x8F\xBF\xBF", u"\u0080\u07FF\u0800\uFFFF\U0010FFFF"},
      {"line breaks", "a\nb\rc\r\nd\r\r\n\xE2\x9C\x93\n", u"a\r\nb\r\nc\r\nd\r\n\r\n\u2713\r\n"},
      {"NUL ends the text", "ab\0\xFF"s, u"ab", true},
      {"lone continuation byte", "a\x80z", u"a\uFFFDz", false, true},
      {"overlong two bytes", "\xC0\x80", u"\uFFFD\uFFFD", false, true},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", false, true},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", false, true},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", false, true},
      {"cut at the end", "ok\xE2\x82", u"ok\uFFFD\uFFFD", false, true},
      {"sequence broken by a line break", "\xE2\n", u"\uFFFD\r\n", false, true},
      {"byte that never starts one", "\xFF", u"\uFFFD", false, true},
  };
  for (const DecodeCase& c : cases) Expect(c, DecodeUtf8(c.bytes));
}

TEST(NoteEncoding, Utf16DecodesUnitsInEitherOrder) {
  struct Case {
    // Holds the expected text and flags for both byte orders.
    DecodeCase le;
    std::string be;
  };
  // The s suffix keeps the zero bytes; a plain literal would end at the first one. Of the odd 61
  // 00 62 the last byte has no partner and becomes one U+FFFD.
  const Case cases[] = {
      {{"empty", "", u""}, ""},
      {{"text", "a\0\x65\x22"s, u"a\u2265"}, "\0a\x22\x65"s},
      {{"surrogate pair", "\x3D\xD8\x00\xDE"s, u"\U0001F600"}, "\xD8\x3D\xDE\x00"s},
      {{"line breaks", "\n\0a\0\r\0"s, u"\r\na\r\n"}, "\0\n\0a\0\r"s},
      // 0x0A00 and 0x0D00 are characters, not line breaks; a zero byte is no NUL.
      {{"bytes of line breaks inside characters", "\0\n\0\r"s, u"\u0A00\u0D00"}, "\n\0\r\0"s},
      {{"NUL unit ends the text", "a\0\0\0b\0"s, u"a", true}, "\0a\0\0\0b"s},
      {{"odd length", "a\0b"s, u"a\uFFFD", false, true}, "\0ab"s},
      // The editor holds lone surrogates, and a save gives them back as they came.
      {{"lone surrogate kept", "\x00\xDC"s, u"\xDC00"}, "\xDC\x00"s},
  };
  for (const Case& c : cases) {
    Expect(c.le, DecodeUtf16(c.le.bytes, false));
    Expect(c.le, DecodeUtf16(c.be, true));
  }
}

// 100 input bytes become 200 units, so room measured by the input length would be too small.
std::u16string HundredBreaks() {
  std::u16string text;
  for (int i = 0; i < 100; ++i) text += u"\r\n";
  return text;
}

TEST(NoteEncoding, SingleByteCodePageByTable) {
  SingleByteCodePage cp;
  for (int b = 0; b < 256; ++b) {
    cp.chars[b] = static_cast<char16_t>(b);
    cp.valid[b] = true;
  }
  cp.chars[0x80] = 0x20AC;
  // Unlike the other bytes, 81 stands for no character, so decoding it must set the invalid flag.
  cp.chars[0x81] = 0xFFFD;
  cp.valid[0x81] = false;
  const DecodeCase cases[] = {
      {"text", "a\x80\xFF", u"a\u20AC\u00FF"},
      {"line breaks", "\r\n\n\r", u"\r\n\r\n\r\n"},
      {"many lone line breaks grow the room", std::string(100, '\n'), HundredBreaks()},
      {"NUL ends the text", "a\0\x81"s, u"a", true},
      {"byte that does not come back", "a\x81", u"a\uFFFD", false, true},
  };
  for (const DecodeCase& c : cases) Expect(c, DecodeSingleByte(c.bytes, cp));
}

TEST(NoteEncoding, SingleByteCodePageBackWithoutBestFit) {
  SingleByteCodePage cp;
  for (int b = 0; b < 256; ++b) {
    cp.chars[b] = static_cast<char16_t>(b);
    cp.valid[b] = true;
  }
  cp.chars[0x80] = 0x20AC;
  cp.chars[0x81] = 0xFFFD;  // not valid: U+FFFD must not come back as 81
  cp.valid[0x81] = false;
  const SingleByteEncoder encoder(cp);
  EXPECT_EQ(encoder.Encode(u"a\u20AC\u00FF\r\n"), std::optional<std::string>("a\x80\xFF\r\n"));
  // Empty text succeeds with an empty string, which is not the same as the nullopt of a failure.
  EXPECT_EQ(encoder.Encode(u""), std::optional<std::string>(""));
  EXPECT_EQ(encoder.Encode(u"a\u0080"), std::nullopt) << "80 stands for the euro sign, not for U+0080";
  EXPECT_EQ(encoder.Encode(u"\uFFFD"), std::nullopt);
  // One character without a byte fails the whole text; the x before it is not returned either.
  EXPECT_EQ(encoder.Encode(u"x\u2265"), std::nullopt);
  EXPECT_EQ(encoder.Encode(u"\U0001F600"), std::nullopt);
}

TEST(NoteEncoding, TextDecodedElsewhereIsFinishedTheSameWay) {
  Expect({"normalised", "", u"a\r\nb\r\n"}, FinishDecoded(u"a\nb\r", false));
  // The cut comes first and leaves "a\r", whose lone \r then becomes a pair. The flag passed in
  // comes back as invalid.
  Expect({"cut", "", u"a\r\n", true, true}, FinishDecoded(u"a\r\0b"s, true));
}

TEST(NoteEncoding, EncodingGivesBackTheBytesThatWereDecoded) {
  // The line breaks are already pairs, so normalising changes nothing and the bytes can come back
  // exactly.
  const std::string utf8 = "a\xC3\xA4\r\n\xE2\x9C\x93 \xF0\x9F\x98\x80\r\n";
  const DecodedNote note = DecodeUtf8(utf8);
  EXPECT_EQ(EncodeUtf8(note.text), "\xEF\xBB\xBF" + utf8);
  // Ends in the lone surrogate DC00, which UTF-16 must carry through unchanged.
  const std::string le = "a\0\x13\x27\r\0\n\0\x3D\xD8\x00\xDE\x00\xDC"s;
  EXPECT_EQ(EncodeUtf16(DecodeUtf16(le, false).text, false), "\xFF\xFE" + le);
  const std::string be = "\0a\x27\x13\0\r\0\n\xD8\x3D\xDE\x00\xDC\x00"s;
  EXPECT_EQ(EncodeUtf16(DecodeUtf16(be, true).text, true), "\xFE\xFF" + be);
  EXPECT_EQ(EncodeUtf8(u""), "\xEF\xBB\xBF");
  EXPECT_EQ(EncodeUtf16(u"", true), "\xFE\xFF");
}

TEST(NoteEncoding, LoneSurrogatesBecomeReplacementsInUtf8) {
  // The expected literal is split because a hex escape takes in every hex digit that follows,
  // including the a.
  EXPECT_EQ(EncodeUtf8(u"a\xD83D"),
            "\xEF\xBB\xBF"
            "a\xEF\xBF\xBD");
  // Low before high is no pair, so each half gets its own replacement.
  EXPECT_EQ(EncodeUtf8(u"\xDE00\xD83Dz"),
            "\xEF\xBB\xBF"
            "\xEF\xBF\xBD\xEF\xBF\xBDz");
}

TEST(NoteEncoding, Utf8ToUtf16AndLength) {
  EXPECT_EQ(Utf8ToUtf16("[5.3.2024 \xE5\xB9\xB4 \xF0\x9F\x98\x80]"), u"[5.3.2024 \u5E74 \U0001F600]");
  EXPECT_EQ(Utf8ToUtf16("a\xFF"), u"a\uFFFD");
  // Counts code points: these four take 10 bytes, and would take 5 units in UTF-16.
  EXPECT_EQ(Utf8Length("a\xC3\xA4\xE5\xB9\xB4\xF0\x9F\x98\x80"), 4u);
}

}  // namespace
}  // namespace pinslate
