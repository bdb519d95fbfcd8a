// The error box's full stop, menu key texts, the version text and backup names.
#include <gtest/gtest.h>

#include "core/error_text.h"
#include "core/version_text.h"
#include "core/backup_name.h"
#include "core/key_text.h"

namespace pinslate {
namespace {

// The table pins one rule on the last character's code: above '.' (46) a stop is added, up to and
// including it the text stays as it is. So '?' (63) and ':' (58) gain one, while '!' (33), ')'
// (41) and a trailing space (32) do not. Empty text stays empty.
TEST(WithFullStop, Table) {
  struct Case {
    std::wstring text;
    std::wstring expected;
  };
  const Case cases[] = {
      {L"", L""},
      {L"Stream-Write-Fehler", L"Stream-Write-Fehler."},
      {L"Fehler 5", L"Fehler 5."},
      {L"Wirklich?", L"Wirklich?."},
      {L"Datei:", L"Datei:."},
      {L"Datei gr\u00F6\u00DF", L"Datei gr\u00F6\u00DF."},
      {L"Fertig.", L"Fertig."},
      {L"Halt!", L"Halt!"},
      {L"eins,", L"eins,"},
      {L"Write-", L"Write-"},
      {L"(siehe oben)", L"(siehe oben)"},
      {L"Ende ", L"Ende "},
      {L"/", L"/."},  // '/' is 47, just above '.'
  };
  for (const Case& c : cases) EXPECT_EQ(WithFullStop(c.text), c.expected);
}

TEST(ShortCutText, Table) {
  struct Case {
    ShortCut shortCut;
    std::string expected;
  };
  // A hex escape takes in every hex digit that follows it, so the literal is ended after \xBC to
  // keep the c of "ck" out of it. 32883 is 0x8073: 0x73 lies three past the F1 code 0x70, hence
  // F4, and the remaining 0x8000 must read as Alt.
  const Case cases[] = {
      {kAlt | 0x08,
       "Alt+R\xC3\xBC"
       "ck"},  // UTF-8
      {kCtrl | 'X', "Strg+X"},
      {kCtrl | 'C', "Strg+C"},
      {kCtrl | 'V', "Strg+V"},
      {27, "Esc"},
      {32883, "Alt+F4"},
      {kShift | kCtrl | 'A', "Umsch+Strg+A"},
      {kShift | kCtrl | kAlt | '7', "Umsch+Strg+Alt+7"},
      {0x70, "F1"},
      {kCtrl | 0x7B, "Strg+F12"},
      {0x0D, "Eingabe"},
      {0x09, "Tab"},
      {0x20, "Leer"},
      {0x2E, "Entf"},
      {0x2D, "Einfg"},
      {0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ShortCutText(c.shortCut), c.expected) << c.shortCut;
}

TEST(VersionTextFromMS, Table) {
  struct Case {
    std::uint32_t ms;
    const char* expected;
  };
  // High word, dot, low word, both in decimal: 0x0002000A is 2 and 10.
  const Case cases[] = {
      {0x00010001u, "1.1"}, {0x0002000Au, "2.10"}, {0u, "0.0"}, {0xFFFFFFFFu, "65535.65535"}, {0x00010000u, "1.0"},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionTextFromMS(c.ms), c.expected);
}

// Each replaced character becomes one dot, so nine forbidden ones give nine dots and the length
// holds. The explicit length 5 keeps the embedded NUL in the input; 0x7F and the UTF-8 bytes pass
// through.
TEST(FileNameSafe, Table) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"-2024/03/05-21:07:02", "-2024.03.05-21.07.02"},
      {"-2024.03.05-21.07.02", "-2024.03.05-21.07.02"},
      {"\\/:*?\"<>|", "........."},
      {std::string("a\0b\x01\x1F", 5), "a.b.."},
      {"a b\x7F", "a b\x7F"},
      {"-05\xC3\xBC"
       "12",
       "-05\xC3\xBC"
       "12"},  // multi-byte characters kept
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FileNameSafe(c.text), c.expected) << testing::PrintToString(c.text);
}

TEST(NumberedStem, FirstChoiceThenCountsFromTwo) {
  const std::wstring stem = L"C:\\Tools\\Pinslate-2024.03.05-21.07.02";
  EXPECT_EQ(NumberedStem(stem, 1), stem);
  EXPECT_EQ(NumberedStem(stem, 2), stem + L"-2");
  EXPECT_EQ(NumberedStem(stem, 3), stem + L"-3");
  EXPECT_EQ(NumberedStem(stem, 10), stem + L"-10");
}

}  // namespace
}  // namespace pinslate
