// The note commands of the button bar and the edit commands, driven from outside as a user
// drives them: buttons, keys and the context menu; checked by texts, files, views and focus.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "e2e_util.h"

namespace pinslate::e2e {
namespace {

// Local time, not UTC: the stamps and backup names built from it below are compared with what the
// program makes of the local clock.
SYSTEMTIME LocalNow() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return st;
}

// Every whole second from `from` to `to`, both included.
std::vector<SYSTEMTIME> SecondsBetween(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  // Ticks are 100 ns, so 10,000,000 make a second, and the division drops the fraction. The local
  // time goes through the conversion and back unchanged, as neither call applies a time zone.
  auto asTicks = [](const SYSTEMTIME& st) {
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    return (ULARGE_INTEGER{{ft.dwLowDateTime, ft.dwHighDateTime}}.QuadPart / 10000000ull) * 10000000ull;
  };
  std::vector<SYSTEMTIME> out;
  // Both ends are cut to whole seconds first, or the last one could be missed: from 12:00:00.950
  // to 12:00:01.020 yields 12:00:00 and 12:00:01, while uncut steps would pass the end after the
  // first.
  for (auto t = asTicks(from); t <= asTicks(to); t += 10000000ull) {
    ULARGE_INTEGER u;
    u.QuadPart = t;
    FILETIME ft{u.LowPart, u.HighPart};
    SYSTEMTIME st;
    FileTimeToSystemTime(&ft, &st);
    out.push_back(st);
  }
  return out;
}

// The stamp a user of these regional settings reads for that second.
std::string StampFor(const SYSTEMTIME& st) {
  char date[80], time[80];
  GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, date, sizeof date);
  GetTimeFormatA(LOCALE_USER_DEFAULT, 0, &st, nullptr, time, sizeof time);
  // At exactly 00:00:00 the time part is left out, so the expected stamp is the bare date in
  // brackets. One second later it has the date, a blank and the time.
  const bool midnight = st.wHour == 0 && st.wMinute == 0 && st.wSecond == 0;
  return "[" + std::string(date) + (midnight ? "" : " " + std::string(time)) + "]";
}

// The backup's file name for that second: the suffix's separators written as ".".
std::wstring BackupNameFor(const SYSTEMTIME& st, const wchar_t* number = L"") {
  wchar_t name[80];
  // Every field but the year is padded to two digits: 5 March 2024, 07:08:09 with number "-2"
  // gives Pinslate-2024.03.05-07.08.09-2.txt.
  swprintf(name, 80, L"Pinslate-%04u.%02u.%02u-%02u.%02u.%02u%ls.txt", st.wYear, st.wMonth, st.wDay, st.wHour,
           st.wMinute, st.wSecond, number);
  return name;
}

// Keeps the order of the list it is given. The hyphen in the prefix matters: it leaves out
// Pinslate.txt, the note itself.
std::vector<std::wstring> BackupsIn(const std::vector<std::wstring>& files) {
  std::vector<std::wstring> out;
  for (const auto& f : files) {
    if (f.rfind(L"Pinslate-", 0) == 0) out.push_back(f);
  }
  return out;
}

// The match is exact. A click may straddle a second's end, so callers pass one candidate for each
// second it could have fallen into.
bool OneOf(const std::string& got, const std::vector<std::string>& candidates) {
  return std::find(candidates.begin(), candidates.end(), got) != candidates.end();
}

// A started program with its window shown and a note typed into it, caret at the end.
struct ShownNote {
  // Must stay ahead of the program, whose initializer uses it. Members are destroyed in reverse
  // order, so the program object goes before its folder.
  Sandbox box;
  Program p = Program::Start(box);
  HWND memo1() const { return p.Control(ctl::NoteEdit); }
  HWND memo2() const { return p.Control(ctl::InfoView); }
  // Typing the note leaves an edit that can be undone, which the Clear test relies on. With an
  // empty note nothing is typed, so the editor stays unmodified.
  void Up(const std::string& note = "") {
    ShowWindowByClick(p);
    if (!note.empty()) TypeIntoNote(p, note);
  }
};

// ---------------------------------------------------------------- Timestamp

struct StampCase {
  const char* name;
  std::string note;
  // Offsets serve both as editor positions and as byte indexes into the note, so the notes here
  // need one byte per character. Equal values mean a caret without a selection.
  int selStart, selEnd;  // the selection before the press
  bool infoFirst;        // the information view is shown when Timestamp is pressed
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class Timestamp : public ::testing::TestWithParam<StampCase> {};

// The exact second of the stamp is unknown, so the test cuts the known text before and after it
// away and looks the rest up among the stamps possible during the click.
TEST_P(Timestamp, ReplacesTheSelectionWithTheStampForGood) {
  const StampCase& c = GetParam();
  ShownNote s;
  s.Up(c.note);
  SendTo(s.memo1(), EM_SETSEL, c.selStart, c.selEnd);
  if (c.infoFirst) {
    s.p.ClickButton(ctl::Info);
    ASSERT_TRUE(Visible(s.memo2()));
  }
  // This reading and the one after the click enclose the moment at which the program takes its own
  // time.
  const SYSTEMTIME before = LocalNow();
  EXPECT_EQ(s.p.ClickButton(ctl::Stamp).outcome, Outcome::Handled);
  const SYSTEMTIME after = LocalNow();

  const std::string text = s.p.MemoText();
  const std::string head = c.note.substr(0, static_cast<size_t>(c.selStart));
  const std::string tail = c.note.substr(static_cast<size_t>(c.selEnd));
  // Guards the cuts below: with a shorter text the head and tail could overlap, or the subtraction
  // could wrap around.
  ASSERT_GE(text.size(), head.size() + tail.size());
  ASSERT_EQ(text.substr(0, head.size()), head) << text;
  ASSERT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  // For "abcdef" with 1 to 4 selected, head is "a" and tail is "ef"; what stands between them must
  // be the stamp alone, with no "bcd" left.
  const std::string stamp = text.substr(head.size(), text.size() - head.size() - tail.size());
  std::vector<std::string> expected;
  for (const auto& st : SecondsBetween(before, after)) expected.push_back(StampFor(st));
  EXPECT_TRUE(OneOf(stamp, expected)) << "stamp " << stamp << ", expected " << expected.front();

  const int caret = static_cast<int>(head.size() + stamp.size());
  EXPECT_EQ(SelectionOf(s.memo1()), std::make_pair(caret, caret)) << "caret after \"]\", nothing selected";
  EXPECT_TRUE(Visible(s.memo1()));
  EXPECT_FALSE(Visible(s.memo2()));
  EXPECT_EQ(ActiveFocus(s.p, s.memo1()), s.memo1());

  // The insertion cannot be undone.
  EXPECT_FALSE(CanUndo(s.memo1()));
  // Sends the undo as well, so that the stamp's permanence is shown by the text and not only by
  // the editor's answer.
  SendTo(s.memo1(), EM_UNDO);
  EXPECT_EQ(s.p.MemoText(), text);
}

INSTANTIATE_TEST_SUITE_P(Commands, Timestamp,
                         ::testing::Values(StampCase{"AtTheCaret", "abcd", 2, 2, false},
                                           StampCase{"IntoAnEmptyNote", "", 0, 0, false},
                                           StampCase{"OverASelection", "abcdef", 1, 4, false},
                                           StampCase{"BackFromTheInformationView", "x\r\ny", 1, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Alt+T from the keyboard, then the user's Undo key: the stamp stays.
TEST(Commands, TimestampByKeyIsNotUndoneByAltBackspace_XInput) {
  ShownNote s;
  s.Up();
  ToForeground(s.p);
  Type(L"note ");
  // Typed keys arrive with a delay. Alt+T must not be pressed before the text is in, or the stamp
  // would land in the middle of it.
  ASSERT_TRUE(WaitUntil([&] { return s.p.MemoText() == "note "; }, 2s)) << s.p.MemoText();
  PressKey('T', kAlt);
  const std::string stamped = s.p.MemoText();
  // Checks only the brackets and that something is between them, since the date format depends on
  // the regional settings.
  ASSERT_TRUE(std::regex_match(stamped, std::regex(R"(note \[[^\]]+\])"))) << stamped;
  PressKey(VK_BACK, kAlt);
  EXPECT_EQ(s.p.MemoText().substr(0, stamped.size()), stamped) << "Undo took the stamp away";
  // Skips the five characters of "note ", leaving the stamp itself to search for.
  EXPECT_NE(s.p.MemoText().find(stamped.substr(5)), std::string::npos);
}

// ---------------------------------------------------------------- Info

TEST(Commands, InfoTogglesTheViewsAndKeepsTheCaret) {
  ShownNote s;
  s.Up("first line\r\nsecond");
  // A range rather than a caret, so that a return which keeps only one end of the selection fails
  // too.
  SendTo(s.memo1(), EM_SETSEL, 3, 8);
  s.p.ClickButton(ctl::Info);
  EXPECT_FALSE(Visible(s.memo1()));
  EXPECT_TRUE(Visible(s.memo2()));
  EXPECT_EQ(ActiveFocus(s.p, s.memo2()), s.memo2());
  EXPECT_FALSE(TextOf(s.memo2()).empty()) << "the information view holds the notice";

  s.p.ClickButton(ctl::Info);
  EXPECT_TRUE(Visible(s.memo1()));
  EXPECT_FALSE(Visible(s.memo2()));
  EXPECT_EQ(ActiveFocus(s.p, s.memo1()), s.memo1());
  EXPECT_EQ(SelectionOf(s.memo1()), std::make_pair(3, 8));
  EXPECT_EQ(s.p.MemoText(), "first line\r\nsecond");
}

// ---------------------------------------------------------------- Clear

TEST(Commands, ClearEmptiesTheNoteAndItsUndo) {
  ShownNote s;
  s.Up("some text");
  // Without an edit to undo beforehand, the check after Clear would pass without proving anything.
  ASSERT_TRUE(CanUndo(s.memo1()));
  s.p.ClickButton(ctl::Clear);
  EXPECT_EQ(s.p.MemoText(), "");
  EXPECT_FALSE(CanUndo(s.memo1())) << "Undo must be unavailable after Clear";
  SendTo(s.memo1(), EM_UNDO);
  EXPECT_EQ(s.p.MemoText(), "");
  EXPECT_EQ(ActiveFocus(s.p, s.memo1()), s.memo1());
  // An empty string means the file exists with no bytes; a missing file would be nullopt and fail.
  // The window is not hidden here, so the save has to come from the program itself.
  EXPECT_TRUE(WaitUntil([&] { return s.box.Note() == std::optional<std::string>(""); }, 6s))
      << "the cleared note is not saved after the pause";
}

TEST(Commands, ClearFromTheInformationViewReturnsToTheEmptyNote) {
  ShownNote s;
  s.Up("text");
  s.p.ClickButton(ctl::Info);
  s.p.ClickButton(ctl::Clear);
  EXPECT_EQ(s.p.MemoText(), "");
  EXPECT_TRUE(Visible(s.memo1()));
  EXPECT_FALSE(Visible(s.memo2()));
  EXPECT_EQ(ActiveFocus(s.p, s.memo1()), s.memo1());
  // One press must be enough: Clear has to bring the toggle back to the note along with the
  // visible view, or this press would be spent on catching up.
  s.p.ClickButton(ctl::Info);
  EXPECT_TRUE(Visible(s.memo2())) << "the next Info shows the information view at once";
}

// ---------------------------------------------------------------- Backup'n'Clear

struct BackupCase {
  const char* name;
  std::string note;  // as the editor holds it
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

class BackupAndClear : public ::testing::TestWithParam<BackupCase> {};

TEST_P(BackupAndClear, WritesTheExactBytesBesideTheNoteThenClears) {
  const BackupCase& c = GetParam();
  ShownNote s;
  s.Up(c.note);
  // The backup is later compared with this text, so the editor must hold exactly these bytes
  // before the click.
  ASSERT_EQ(s.p.MemoText(), c.note);
  const SYSTEMTIME before = LocalNow();
  EXPECT_EQ(s.p.ClickButton(ctl::Backup).outcome, Outcome::Handled);
  const SYSTEMTIME after = LocalNow();
  s.p.ExpectNoErrorBox();

  const auto backups = BackupsIn(s.box.Files());
  ASSERT_EQ(backups.size(), 1u) << "files: " << s.box.Files().size();
  std::vector<std::string> names;
  for (const auto& st : SecondsBetween(before, after)) names.push_back(Narrow(BackupNameFor(st)));
  EXPECT_TRUE(OneOf(Narrow(backups[0]), names)) << Narrow(backups[0]) << ", expected like " << names.front();
  EXPECT_EQ(s.box.Read(backups[0]), std::optional<std::string>(c.note));
  std::vector<std::wstring> others;
  for (const auto& f : s.box.Files()) {
    // The note file is left out of the count because the save after the pause may or may not have
    // written it by now.
    if (f != L"Pinslate.txt") others.push_back(f);
  }
  EXPECT_EQ(others.size(), 2u) << "only the exe and the backup beside the note: no folder, stream or temporary file";
  // An empty note still gets its backup, of zero bytes. Clearing it changes nothing, however, so
  // no note file appears: nullopt here, not an empty string.
  if (c.note.empty()) {
    EXPECT_FALSE(s.box.Note().has_value()) << "nothing changed, nothing written";
  } else {
    EXPECT_TRUE(WaitUntil([&] { return s.box.Note() == std::optional<std::string>(""); }, 6s))
        << "the cleared note is not saved after the pause";
  }
  EXPECT_EQ(s.p.MemoText(), "");
  EXPECT_FALSE(CanUndo(s.memo1()));
  EXPECT_EQ(ActiveFocus(s.p, s.memo1()), s.memo1());
}

// A note of many lines: larger than one write block, so a backup that loses its tail shows.
std::string LinesOfSize(size_t size) {
  std::string text;
  for (int i = 1; text.size() < size; ++i) text += "backup line " + std::to_string(i) + "\r\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(Commands, BackupAndClear,
                         ::testing::Values(BackupCase{"Lines", "line one\r\n\xE4\xF6\xFC line two\r\n"},
                                           BackupCase{"ManyLines", LinesOfSize(40'000)}, BackupCase{"EmptyNote", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// Two backups in the same second: the first stays byte for byte, the second gets "-2".
TEST(Commands, SecondBackupInTheSameSecondGetsANameOfItsOwn) {
  ShownNote s;
  s.Up("first backup");
  // Both clicks and the typing between them must fit into one second, which a busy machine can
  // miss; hence several attempts.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // Start just after a second begins, so both land in it.
    WaitUntil([] { return LocalNow().wMilliseconds < 200; }, 2s, 5ms);
    const SYSTEMTIME t0 = LocalNow();
    s.p.ClickButton(ctl::Backup);
    TypeIntoNote(s.p, "second");
    s.p.ClickButton(ctl::Backup);
    const SYSTEMTIME t1 = LocalNow();
    if (t0.wSecond != t1.wSecond) {  // the second ran out: start again in a fresh folder state
      // The last Backup left the editor empty, so deleting the files and typing the first text
      // again restores the starting state.
      for (const auto& f : BackupsIn(s.box.Files())) DeleteFileW(s.box.Path(f).c_str());
      TypeIntoNote(s.p, "first backup");
      continue;
    }
    s.p.ExpectNoErrorBox();
    // The "-2" name is expected first because the list is sorted and "-" comes before "." where
    // the two names part.
    EXPECT_EQ(BackupsIn(s.box.Files()), (std::vector<std::wstring>{BackupNameFor(t0, L"-2"), BackupNameFor(t0)}));
    EXPECT_EQ(s.box.Read(BackupNameFor(t0)), std::optional<std::string>("first backup"));
    EXPECT_EQ(s.box.Read(BackupNameFor(t0, L"-2")), std::optional<std::string>("second"));
    EXPECT_EQ(s.p.MemoText(), "");
    return;
  }
  FAIL() << "two clicks never fitted into one second";
}

// The disk is full: the backup cannot be written, the note and the view stay as they were.
TEST(Commands, FailingBackupLeavesTheNoteAndTheView) {
  Sandbox box;
  FullDisk disk(box, 1024);
  if (!disk.Mounted()) GTEST_SKIP() << disk.Why();
  Program p = Program::Launch(disk.Exe());
  ASSERT_TRUE(p.WaitStarted());
  ShowWindowByClick(p);
  disk.Fill();  // before the typing, which the pause would otherwise save
  const std::string note(20000, 'n');
  TypeIntoNote(p, note);
  p.ClickButton(ctl::Info);  // the information view shows

  EXPECT_EQ(p.ClickButton(ctl::Backup).outcome, Outcome::Blocked);
  const auto box1 = p.WaitErrorBox();
  ASSERT_TRUE(box1.has_value()) << "no error box";
  const auto path = FilledIn(*box1, texts::kCreateError);
  const bool known = *box1 == WriteError() || (path && path->find(L"Pinslate-") != std::wstring::npos);
  EXPECT_TRUE(known) << Narrow(*box1);
  EXPECT_EQ(p.MemoText(), note);
  EXPECT_TRUE(CanUndo(p.Control(ctl::NoteEdit))) << "nothing cleared";
  EXPECT_TRUE(Visible(p.Control(ctl::InfoView))) << "the view stays";
  EXPECT_FALSE(Visible(p.Control(ctl::NoteEdit)));
  for (const auto& f : ListFolder(disk.Dir())) {
    EXPECT_EQ(f.rfind(L"Pinslate", 0), std::wstring::npos) << "left behind: " << Narrow(f);
  }
  // With room again the same command works.
  disk.Free();
  EXPECT_EQ(p.ClickButton(ctl::Backup).outcome, Outcome::Handled);
  p.ExpectNoErrorBox();
  EXPECT_EQ(p.MemoText(), "");
  ReportLost(disk.Dir(), {note});
}

// ---------------------------------------------------------------- edit commands

// The read-only information view takes Ctrl+C, and Ctrl+V and Ctrl+X change nothing.
TEST(Commands, EditKeysOnTheInformationView_XInput) {
  ShownNote s;
  s.Up("note");
  s.p.ClickButton(ctl::Info);
  ToForeground(s.p);
  ASSERT_EQ(ActiveFocus(s.p, s.memo2()), s.memo2());
  const std::string info = TextOf(s.memo2());
  SendTo(s.memo2(), EM_SETSEL, 0, 8);
  // Emptied first, so that the text found afterwards can only come from Ctrl+C.
  SetClipboardText("");
  PressKey('C', kCtrl);
  EXPECT_EQ(ClipboardText(), info.substr(0, 8));
  SetClipboardText("PASTED");
  PressKey('V', kCtrl);
  EXPECT_EQ(TextOf(s.memo2()), info);
  // The first eight characters are still selected, so a cut would have something to remove.
  PressKey('X', kCtrl);
  EXPECT_EQ(TextOf(s.memo2()), info);
  EXPECT_EQ(s.p.MemoText(), "note") << "the keys must not reach the note";
}

struct MenuCase {
  const char* name;
  std::string note;
  int selStart, selEnd;
  std::string clipboard;
  // The letter is the item's access key, not always its initial: Cut is "t", as "c" belongs to
  // Copy.
  wchar_t accessKey;  // the item chosen in the menu
  std::string text;   // the note afterwards
  std::pair<int, int> selection;
  std::string clipboardAfter;
};

void PrintTo(const MenuCase& c, std::ostream* os) { *os << c.name; }

class NoteMenu : public ::testing::TestWithParam<MenuCase> {};

// The note editor's context menu opens from the keyboard at the editor's top-left corner, and
// its items run their commands on the note. (XInput: the clipboard is the desktop's, shared.)
TEST_P(NoteMenu, OpensAtTheEditorAndRunsTheChosenItem_XInput) {
  const MenuCase& c = GetParam();
  ShownNote s;
  s.Up(c.note);
  HWND memo = s.memo1();
  SendTo(memo, EM_SETSEL, c.selStart, c.selEnd);
  SetClipboardText(c.clipboard);
  // The menu key, as the editor receives it.
  EXPECT_EQ(s.p.Deliver(memo, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(memo), MAKELPARAM(0xFFFF, 0xFFFF)).outcome,
            Outcome::Blocked);
  // The open menu holds the message that opened it, so it has to be found and operated from
  // outside while that message is pending.
  HWND menu = s.p.WaitPopupMenu();
  ASSERT_NE(menu, nullptr) << "no #32768 window";
  const RECT m = RectOf(menu), e = RectOf(memo);
  EXPECT_EQ(std::make_pair(m.left, m.top), std::make_pair(e.left, e.top)) << "opens at the editor's top-left";
  ASSERT_TRUE(s.p.ChooseMenuItem(c.accessKey));
  // The result is dropped on purpose: if the time runs out, the comparison below fails and prints
  // the actual text.
  WaitUntil([&] { return s.p.MemoText() == c.text; }, 1s);
  EXPECT_EQ(s.p.MemoText(), c.text);
  EXPECT_EQ(SelectionOf(memo), c.selection);
  EXPECT_EQ(ClipboardText(), c.clipboardAfter);
}

INSTANTIATE_TEST_SUITE_P(Commands, NoteMenu,
                         ::testing::Values(MenuCase{"Undo", "typed", 5, 5, "", L'u', "", {0, 0}, ""},
                                           MenuCase{"Cut", "abcdef", 1, 3, "", L't', "adef", {1, 1}, "bc"},
                                           MenuCase{"Copy", "abcdef", 2, 5, "old", L'c', "abcdef", {2, 5}, "cde"},
                                           MenuCase{"Paste", "abcdef", 1, 5, "XY", L'p', "aXYf", {3, 3}, "XY"},
                                           MenuCase{"SelectAll", "ab\r\ncd", 1, 1, "", L'a', "ab\r\ncd", {0, 6}, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate::e2e
