// Note files in every encoding the program reads, and characters beyond the ANSI code page typed
// and pasted into the note: nothing is turned into "?", and a file comes back byte for byte.
// The CodePage932 cases run with a Japanese locale (CMakeLists.txt sets LANG and LOCPATH for
// them), so that the program's ANSI code page is 932.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e_util.h"
#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

using namespace std::string_literals;

const std::string kUtf8Mark = "\xEF\xBB\xBF";
// "Ж → ≥ ✓ 😀": Cyrillic, arrows, mathematics, a dingbat and a character beyond the BMP.
const std::wstring kBeyondAnsi = L"\u0416 \u2192 \u2265 \u2713 \U0001F600";
const std::string kBeyondAnsiUtf8 = "\xD0\x96 \xE2\x86\x92 \xE2\x89\xA5 \xE2\x9C\x93 \xF0\x9F\x98\x80";

std::wstring Decoded(UINT codePage, std::string_view bytes) {
  std::wstring out(bytes.size(), L'\0');
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), out.data(),
                                    static_cast<int>(out.size()));
  out.resize(static_cast<size_t>(n > 0 ? n : 0));
  return out;
}

std::string Utf16(std::wstring_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (wchar_t c : text) {
    const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  }
  return out;
}

// Every byte value but NUL, with CR and LF only as the pair: under code page 1252 each one
// stands for a character of its own and comes back the same.
std::string EveryAnsiByte() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    bytes += static_cast<char>(b);
    if (b % 32 == 0) bytes += "\r\n";
  }
  return bytes;
}

// ---------------------------------------------------------------- files that load whole

struct WholeFile {
  const char* name;
  std::string file;     // the note file before the start
  std::wstring editor;  // what the note editor shows
};
void PrintTo(const WholeFile& c, std::ostream* os) { *os << c.name; }

// Start, show, hide: the editor shows the characters, and the save gives back the same bytes.
void ExpectLoadedAndSavedUnchanged(const WholeFile& c) {
  Sandbox box;
  box.WriteNote(c.file);
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_TRUE(WideTextOf(p.Control(ctl::NoteEdit)) == c.editor)
      << "the editor shows \"" << Narrow(WideTextOf(p.Control(ctl::NoteEdit))) << "\"";
  ShowWindowByClick(p);
  EXPECT_EQ(p.TrayClick().outcome, Outcome::Handled) << "the hide did not save quietly";
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(box.Note() == Bytes(c.file)) << "the saved file differs from the loaded one";
  EXPECT_EQ(box.Files(), box.OnlyTheNote());
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_TRUE(box.Note() == Bytes(c.file));
}

class UnicodeFiles : public ::testing::TestWithParam<WholeFile> {};

TEST_P(UnicodeFiles, LoadWholeAndSaveBackByteForByte) { ExpectLoadedAndSavedUnchanged(GetParam()); }

const std::wstring kText = kBeyondAnsi + L"\r\nGr\u00FC\u00DFe \u20AC\r\n";
const std::wstring kOdd = L"\u0A00\u0D00"s + wchar_t{0xDC00} + L"x";
const WholeFile kWholeFiles[] = {
    {"AnsiEveryByteValue", EveryAnsiByte(), Decoded(1252, EveryAnsiByte())},
    {"Utf8WithMark",
     kUtf8Mark + kBeyondAnsiUtf8 +
         "\r\nGr\xC3\xBC\xC3\x9F"
         "e \xE2\x82\xAC\r\n",
     kText},
    {"Utf8MarkAlone", kUtf8Mark, L""},
    {"Utf16LittleEndian", Utf16(kText, false), kText},
    {"Utf16BigEndian", Utf16(kText, true), kText},
    // A zero byte inside a UTF-16 character is no NUL, and 0x0A00 is no line break.
    {"Utf16ZeroBytesAndLoneSurrogate", Utf16(kOdd, false), kOdd},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, UnicodeFiles, ::testing::ValuesIn(kWholeFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- files that do not

struct BrokenFile {
  const char* name;
  std::string file;
  std::wstring editor;  // what could be read of it
  std::string saved;    // the next save: the editor's text in the file's encoding
};
void PrintTo(const BrokenFile& c, std::ostream* os) { *os << c.name; }

// Told at the start; the first save keeps the file aside under its own bytes.
void ExpectKeptAsideAndTold(const BrokenFile& c) {
  Sandbox box;
  box.WriteNote(c.file);
  Program p = Program::Start(box);
  const auto told = p.WaitErrorBox();
  EXPECT_TRUE(Names(told, box.NotePath())) << "at the start";
  EXPECT_TRUE(WideTextOf(p.Control(ctl::NoteEdit)) == c.editor)
      << "the editor shows \"" << Narrow(WideTextOf(p.Control(ctl::NoteEdit))) << "\"";
  ShowWindowByClick(p);
  p.TrayClick();
  const auto kept = p.WaitErrorBox();
  EXPECT_TRUE(Names(kept, box.Path(kUnloadedCopy))) << "at the hide";
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(box.Read(kUnloadedCopy) == Bytes(c.file)) << "the kept file is not the original";
  EXPECT_TRUE(box.Note() == Bytes(c.saved)) << "the note file does not hold the editor's text";
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
}

class BrokenUnicodeFiles : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenUnicodeFiles, AreKeptAsideAndTheUserIsTold) { ExpectKeptAsideAndTold(GetParam()); }

const BrokenFile kBrokenFiles[] = {
    {"Utf8CutSequence", kUtf8Mark + "ok \xE2\x82\r\nend", L"ok \uFFFD\uFFFD\r\nend",
     kUtf8Mark + "ok \xEF\xBF\xBD\xEF\xBF\xBD\r\nend"},
    {"Utf8Overlong", kUtf8Mark + "a\xC0\xAF", L"a\uFFFD\uFFFD", kUtf8Mark + "a\xEF\xBF\xBD\xEF\xBF\xBD"},
    {"Utf8NulCharacter", kUtf8Mark + "cut\0rest"s, L"cut", kUtf8Mark + "cut"},
    {"Utf16OddLength", Utf16(L"ab", false) + "c", L"ab\uFFFD", Utf16(L"ab\uFFFD", false)},
    {"Utf16NulCharacter", Utf16(L"cut\0rest"s, true), L"cut", Utf16(L"cut", true)},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, BrokenUnicodeFiles, ::testing::ValuesIn(kBrokenFiles),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- code page 932

void ExpectCodePage932() {
  // The program inherits the locale of this driver.
  ASSERT_EQ(GetACP(), 932u) << "run through CTest, which starts these cases with LANG=ja_JP.UTF-8 and LOCPATH";
}

class CodePage932Files : public ::testing::TestWithParam<WholeFile> {};

TEST_P(CodePage932Files, LoadWholeAndSaveBackByteForByte) {
  ASSERT_NO_FATAL_FAILURE(ExpectCodePage932());
  ExpectLoadedAndSavedUnchanged(GetParam());
}

// 表 95 5C, ソ 83 5C and 能 94 5C have a trail byte that is a backslash; ｱ (B1) is one byte.
const WholeFile k932Files[] = {
    {"LeadBytesNextToLineBreaks", "\x95\x5C\r\n\x83\x5C\r\n\r\n\x94\x5C\x95\x5C\r\n\xB1\r\n\x83\x5C",
     L"\u8868\r\n\u30BD\r\n\r\n\u80FD\u8868\r\n\uFF71\r\n\u30BD"},
    {"PairsAndAscii",
     "a\x82\xA0"
     "b\x81\x40\r\nc",
     L"a\u3042b\u3000\r\nc"},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, CodePage932Files, ::testing::ValuesIn(k932Files),
                         [](const auto& info) { return std::string(info.param.name); });

class BrokenCodePage932Files : public ::testing::TestWithParam<BrokenFile> {};

TEST_P(BrokenCodePage932Files, AreKeptAsideAndTheUserIsTold) {
  ASSERT_NO_FATAL_FAILURE(ExpectCodePage932());
  ExpectKeptAsideAndTold(GetParam());
}

const BrokenFile kBroken932Files[] = {
    // A lead byte before a line break or at the end: no valid pair. The code page shows it as
    // its default character "・" (81 45), and the line break stays one.
    {"LeadByteBeforeLineBreak", "\x95\r\nx", L"\u30FB\r\nx", "\x81\x45\r\nx"},
    {"LeadByteAtTheEnd", "ok\x95", L"ok\u30FB", "ok\x81\x45"},
    // ED 40 decodes to U+7E8A, which the code page writes as FA 5C: it would not come back.
    {"PairThatComesBackOtherwise", "\xED\x40", L"\u7E8A", "\xFA\x5C"},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, BrokenCodePage932Files, ::testing::ValuesIn(kBroken932Files),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- typing and pasting

void SetClipboardUnicode(std::wstring_view text) {
  ASSERT_TRUE(WaitUntil([] { return OpenClipboard(nullptr) != FALSE; }, 2s));
  EmptyClipboard();
  const size_t size = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, size);
  auto* p = static_cast<wchar_t*>(GlobalLock(mem));
  std::copy(text.begin(), text.end(), p);
  p[text.size()] = L'\0';
  GlobalUnlock(mem);
  SetClipboardData(CF_UNICODETEXT, mem);
  CloseClipboard();
}

// Shows the window and makes sure the keys go to the note editor.
void ShowForTyping(Program& p) {
  ShowWindowByClick(p);
  ToForeground(p);
  ASSERT_EQ(ActiveFocus(p, p.Control(ctl::NoteEdit)), p.Control(ctl::NoteEdit)) << "the focus is not in the note";
}

TEST(UnicodeInputXInput, TypedAndPastedCharactersTurnAnAnsiNoteIntoUtf8WithOneNotice) {
  Sandbox box;
  box.WriteNote(
      "Gr\xFC\xDF"
      "e\r\n");  // ANSI, code page 1252
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  ASSERT_NO_FATAL_FAILURE(ShowForTyping(p));
  HWND edit = p.Control(ctl::NoteEdit);

  Type(kBeyondAnsi);  // Ж → ≥ ✓ 😀 through the keyboard (KEYEVENTF_UNICODE where no key has them)
  const std::wstring typed = L"Gr\u00FC\u00DFe\r\n" + kBeyondAnsi;
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(edit) == typed; }, 3s)) << Narrow(WideTextOf(edit));
  ASSERT_NO_FATAL_FAILURE(SetClipboardUnicode(L"\r\n" + kBeyondAnsi));
  PressKey('V', kCtrl);
  const std::wstring pasted = typed + L"\r\n" + kBeyondAnsi;
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(edit) == pasted; }, 3s)) << Narrow(WideTextOf(edit));
  EXPECT_EQ(Foreground(), p.Main());
  EXPECT_EQ(FocusOf(p.Main()), edit);

  // The hide saves, and once the note is on disk one notice says why it is UTF-8 now.
  EXPECT_EQ(p.TrayClick().outcome, Outcome::Blocked) << "no notice";
  const auto notice = p.WaitErrorBox();
  EXPECT_TRUE(notice && notice->find(L"UTF-8") != std::wstring::npos && Names(notice, box.NotePath()))
      << Narrow(notice.value_or(L"no box"));
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  const std::string utf8 = kUtf8Mark +
                           "Gr\xC3\xBC\xC3\x9F"
                           "e\r\n" +
                           kBeyondAnsiUtf8 + "\r\n" + kBeyondAnsiUtf8;
  EXPECT_TRUE(box.Note() == Bytes(utf8)) << "the note is not stored as UTF-8 with the mark";

  // From then on the note stays UTF-8, without another word, also once it fits the code page.
  ASSERT_NO_FATAL_FAILURE(ShowForTyping(p));
  PressKey('C', kAlt);  // Clear
  Type(L"plain");
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(edit) == L"plain"; }, 3s)) << Narrow(WideTextOf(edit));
  EXPECT_EQ(p.TrayClick().outcome, Outcome::Handled) << "a second notice";
  EXPECT_TRUE(box.Note() == Bytes(kUtf8Mark + "plain"));
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);

  // The next start reads it as UTF-8.
  box.WriteNote(utf8);
  Program again = Program::Start(box);
  again.ExpectNoErrorBox();
  EXPECT_TRUE(WideTextOf(again.Control(ctl::NoteEdit)) == pasted) << Narrow(WideTextOf(again.Control(ctl::NoteEdit)));
  ChooseExit(again);
  EXPECT_EQ(again.WaitExit(), 0u);
  EXPECT_TRUE(box.Note() == Bytes(utf8));
}

TEST(UnicodeInputXInput, CharactersOfTheCodePageKeepTheNoteAnsi) {
  Sandbox box;
  box.WriteNote("a\r\n");
  Program p = Program::Start(box);
  ASSERT_NO_FATAL_FAILURE(ShowForTyping(p));
  HWND edit = p.Control(ctl::NoteEdit);
  // Typed as Unicode characters, all of them in code page 1252.
  Type(L"\u00E9t\u00E9 \u20AC \u00FF");
  ASSERT_NO_FATAL_FAILURE(SetClipboardUnicode(L" \u201Cq\u201D"));
  PressKey('V', kCtrl);
  const std::wstring expected = L"a\r\n\u00E9t\u00E9 \u20AC \u00FF \u201Cq\u201D";
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(edit) == expected; }, 3s)) << Narrow(WideTextOf(edit));
  EXPECT_EQ(FocusOf(p.Main()), edit);
  EXPECT_EQ(p.TrayClick().outcome, Outcome::Handled) << "a notice for a note that fits";
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(box.Note() == Bytes("a\r\n\xE9t\xE9 \x80 \xFF \x93q\x94")) << "not the ANSI bytes";
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// A character that the code page has only a best fit for ("≥" would become "=") is not
// substituted: the note becomes UTF-8, whatever the way the character came in.
TEST(UnicodeInputXInput, BestFitIsNoFit) {
  Sandbox box;
  Program p = Program::Start(box);
  ASSERT_NO_FATAL_FAILURE(ShowForTyping(p));
  Type(L"x\u2265");
  ASSERT_TRUE(WaitUntil([&] { return WideTextOf(p.Control(ctl::NoteEdit)) == L"x\u2265"; }, 3s));
  p.TrayClick();
  EXPECT_TRUE(p.WaitErrorBox().has_value()) << "no notice";
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(box.Note() == Bytes(kUtf8Mark + "x\xE2\x89\xA5"));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

// The user's short date picture, for one test: set for the programs started meanwhile, put back
// afterwards.
class ShortDatePicture {
 public:
  explicit ShortDatePicture(const wchar_t* picture) {
    wchar_t old[128] = {};
    GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, old, 128);
    old_ = old;
    EXPECT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, picture)) << GetLastError();
  }
  ~ShortDatePicture() { SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SSHORTDATE, old_.c_str()); }
  ShortDatePicture(const ShortDatePicture&) = delete;
  ShortDatePicture& operator=(const ShortDatePicture&) = delete;

 private:
  std::wstring old_;
};

// A Japanese date picture under a Western code page: the stamp prints its characters, and the
// note that holds them is saved as UTF-8.
TEST(UnicodeInputXInput, StampWithCharactersBeyondTheCodePage) {
  ShortDatePicture picture(L"yyyy\u5E74M\u6708d\u65E5");
  Sandbox box;
  Program p = Program::Start(box);
  ASSERT_NO_FATAL_FAILURE(ShowForTyping(p));
  PressKey('T', kAlt);
  HWND edit = p.Control(ctl::NoteEdit);
  const std::wregex stamp(L"\\[\\d{4}\u5E74\\d{1,2}\u6708\\d{1,2}\u65E5( [^\\]]+)?\\]");
  ASSERT_TRUE(WaitUntil([&] { return std::regex_match(WideTextOf(edit), stamp); }, 3s)) << Narrow(WideTextOf(edit));
  EXPECT_EQ(FocusOf(p.Main()), edit);
  const std::wstring stamped = WideTextOf(edit);
  p.TrayClick();
  EXPECT_TRUE(p.WaitErrorBox().has_value()) << "no notice";
  ASSERT_TRUE(WaitUntil([&] { return !Shown(p); }, 3s));
  EXPECT_TRUE(box.Note() == Bytes(kUtf8Mark + Narrow(stamped)));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
}

}  // namespace
}  // namespace pinslate::e2e
