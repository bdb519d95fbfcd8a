// Another program writes the note file while Pinslate runs (a text editor, a sync tool, a
// restore): the next save keeps that version under a time-stamped name, says so once, and then
// saves the editor's text as always.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

using Bytes = std::optional<std::string>;

bool IsKeptCopy(const std::wstring& name) {
  static const std::wregex pattern(L"Pinslate-.+-external(-[0-9]+)?\\.txt");
  return std::regex_match(name, pattern);
}

std::vector<std::wstring> KeptCopies(const std::wstring& dir) {
  std::vector<std::wstring> kept;
  for (const auto& n : ListFolder(dir)) {
    if (IsKeptCopy(n)) kept.push_back(n);
  }
  return kept;
}

// What the other program writes: the same length as what Pinslate last read or wrote, so that
// only the time and the bytes can give the change away.
std::string TheirVersionOf(const Bytes& known) {
  if (!known) return "created elsewhere\r\n";
  std::string s = *known;
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// ---- how the other program writes ----
void WriteInPlace(const Sandbox& box, const std::string& bytes) { WriteBytes(box.NotePath(), bytes); }

// ---------------------------------------------------------------- a copy is kept

// The save that meets the changed file.
enum class Save { Hide, Exit, CloseRequest, LogOff };

struct Change {
  const char* name;
  bool fileAtStart;
  Save save;
  void (*write)(const Sandbox&, const std::string&);
};

void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }

class ChangedElsewhere : public ::testing::TestWithParam<Change> {};

// Typed text not yet saved meets the change: with nothing unsaved nothing is written over the
// other version at all (keeping_test.cpp). XInput: the typed text must still be unsaved when the
// other program writes, so no other test may take the activation meanwhile (a lost activation
// saves).
TEST_P(ChangedElsewhere, KeepsTheirsSavesTheEditorsTextTellsOnce_XInput) {
  const Change& c = GetParam();
  Sandbox box;
  if (c.fileAtStart) box.WriteNote("loaded at start\r\n");
  Program p = Program::Start(box);
  std::string editor = p.MemoText();
  ShowWindowByClick(p);
  TypeIntoNote(p, "typed");
  editor += "typed";
  const std::string theirs = TheirVersionOf(box.Note());
  // (A change while hidden is what the next show brings up: autosave_test.cpp.)
  ASSERT_NO_FATAL_FAILURE(c.write(box, theirs));

  Delivery pending;
  switch (c.save) {
    case Save::Hide:
      pending = p.TrayClick();
      break;
    case Save::Exit:
      ChooseExit(p);
      break;
    case Save::CloseRequest:
      pending = p.Close();
      break;
    case Save::LogOff:
      pending = p.Deliver(p.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
      break;
  }
  if (c.save != Save::Exit) {
    EXPECT_EQ(pending.outcome, Outcome::Blocked) << "no word to the user";
  }

  // The editor's text is on disk by the time the box asks for attention.
  EXPECT_TRUE(WaitUntil([&] { return box.Note() == Bytes(editor); }, 3s));
  const auto kept = KeptCopies(box.Dir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(box.Read(kept[0]), Bytes(theirs));
  const auto notice = p.WaitErrorBox();
  EXPECT_TRUE(Names(notice, box.Path(kept[0]))) << "notice: " << Narrow(notice.value_or(L"none"));

  // The save counted as done: the command went on.
  switch (c.save) {
    case Save::Hide:
      EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(p.Main()); }, 3s)) << "the window did not hide";
      p.ExpectNoErrorBox();
      ChooseExit(p);
      break;
    case Save::Exit:
    case Save::CloseRequest:
      break;
    case Save::LogOff:
      EXPECT_EQ(p.Settle(pending).answer, std::optional<LRESULT>(TRUE)) << "the session was kept from ending";
      p.Deliver(p.App(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
      break;
  }
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(editor));
  std::vector<std::wstring> files{box.Name() + L".exe", L"Pinslate.txt", kept[0]};
  std::sort(files.begin(), files.end());
  EXPECT_EQ(box.Files(), files);
  ReportLost(box.Dir(), {editor, theirs});
}

const Change kChanges[] = {
    {"BetweenShowAndHide", true, Save::Hide, WriteInPlace},
    {"BeforeExit", true, Save::Exit, WriteInPlace},
    {"BeforeCloseRequest", true, Save::CloseRequest, WriteInPlace},
    {"BeforeLogOff", true, Save::LogOff, WriteInPlace},
    {"CreatedAfterAStartThatFoundNone", false, Save::Hide, WriteInPlace},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, ChangedElsewhere, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

// Saves that would lose nothing (only this run's own saves, the same bytes written again, the
// editor's text written by another program, the file deleted) stay quiet: the in-process table of
// the keeping proves them (tests/win32/note_keeper_test.cpp).

// ---------------------------------------------------------------- copies never replace files

// The name of the copy kept `seconds` after the one called `kept`, or nullopt when `kept` does
// not have the "Pinslate-<y><sep><m><sep><d>-<h><sep><n><sep><s>-external.txt" form.
std::optional<std::wstring> KeptNameLater(const std::wstring& kept, int seconds) {
  static const std::wregex form(
      L"Pinslate-([0-9]{4})(\\D)([0-9]{2})(\\D)([0-9]{2})-([0-9]{2})(\\D)([0-9]{2})(\\D)([0-9]{2})-external\\.txt");
  std::wsmatch m;
  if (!std::regex_match(kept, m, form)) return std::nullopt;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(std::stoi(m[1]));
  st.wMonth = static_cast<WORD>(std::stoi(m[3]));
  st.wDay = static_cast<WORD>(std::stoi(m[5]));
  st.wHour = static_cast<WORD>(std::stoi(m[6]));
  st.wMinute = static_cast<WORD>(std::stoi(m[8]));
  st.wSecond = static_cast<WORD>(std::stoi(m[10]));
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return std::nullopt;
  ULARGE_INTEGER t{{ft.dwLowDateTime, ft.dwHighDateTime}};
  t.QuadPart += static_cast<ULONGLONG>(seconds) * 10'000'000;
  ft = {t.LowPart, t.HighPart};
  if (!FileTimeToSystemTime(&ft, &st)) return std::nullopt;
  auto two = [](WORD v) { return std::wstring(v < 10 ? L"0" : L"") + std::to_wstring(v); };
  return L"Pinslate-" + std::to_wstring(st.wYear) + m[2].str() + two(st.wMonth) + m[4].str() + two(st.wDay) + L"-" +
         two(st.wHour) + m[7].str() + two(st.wMinute) + m[9].str() + two(st.wSecond) + L"-external.txt";
}

// XInput: the window must keep the activation, which would bring the change up when it comes back.
TEST(NoteFile, TwoChangesElsewhereInOneSecondGiveTwoCopiesAndReplaceNone_XInput) {
  Sandbox box;
  box.WriteNote("mine");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, "!");  // unsaved: with nothing unsaved a hide leaves the other version alone
  box.WriteNote("first change elsewhere");
  p.TrayClick();
  ASSERT_TRUE(p.WaitErrorBox().has_value());
  ASSERT_TRUE(WaitUntil([&] { return !IsWindowVisible(p.Main()); }, 3s));
  const auto first = KeptCopies(box.Dir());
  ASSERT_EQ(first.size(), 1u);

  // Whenever the second save comes, the name of its second is taken: by the first copy, or by
  // one planted here for each of the seconds after it.
  std::vector<std::wstring> planted;
  for (int s = 1; s <= 20; ++s) {
    const auto later = KeptNameLater(first[0], s);
    ASSERT_TRUE(later) << "unexpected name " << Narrow(first[0]);
    box.Write(*later, "planted");
    planted.push_back(*later);
  }
  ShowWindowByClick(p);
  TypeIntoNote(p, "!");
  box.WriteNote("second change elsewhere");
  p.TrayClick();
  const auto notice = p.WaitErrorBox();
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);

  EXPECT_EQ(box.Read(first[0]), Bytes("first change elsewhere"));
  for (const auto& name : planted) EXPECT_EQ(box.Read(name), Bytes("planted")) << Narrow(name);
  std::vector<std::wstring> second;
  for (const auto& name : KeptCopies(box.Dir())) {
    if (name != first[0] && std::find(planted.begin(), planted.end(), name) == planted.end()) second.push_back(name);
  }
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].find(L"-external-2.txt"), std::wstring::npos) << Narrow(second[0]);
  EXPECT_EQ(box.Read(second[0]), Bytes("second change elsewhere"));
  EXPECT_TRUE(Names(notice, box.Path(second[0]))) << "notice: " << Narrow(notice.value_or(L"none"));
  EXPECT_EQ(box.Note(), Bytes("mine!!"));
  ReportLost(box.Dir(), {"mine!!", "first change elsewhere", "second change elsewhere"});
}

// ---------------------------------------------------------------- faults while keeping

// No room for a copy: a version of the note's size must be read and copied, so it stays where
// it is, the save is refused with the write error, and once there is room the next save keeps it
// as usual. A version of another size is moved aside unread, which needs no room; the note's own
// write then fails until there is room, and the user is told where the other version went.
struct FullDiskCase {
  const char* name;
  std::string theirs;
  bool movedAside;
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class ChangeElsewhereOnAFullDisk : public ::testing::TestWithParam<FullDiskCase> {};

TEST_P(ChangeElsewhereOnAFullDisk, LosesNeitherVersion) {
  const FullDiskCase& c = GetParam();
  Sandbox box;
  FullDisk disk(box, 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs for a full disk: " << disk.Why();
  WriteBytes(disk.NotePath(), "mine");
  Program p = Program::Launch(disk.Exe());
  ASSERT_TRUE(p.WaitStarted());
  // Typed into while hidden: with nothing unsaved Exit would leave the other version alone.
  TypeIntoNote(p, "!");
  WriteBytes(disk.NotePath(), c.theirs);
  ASSERT_NO_FATAL_FAILURE(disk.Fill());

  ChooseExit(p);
  std::optional<std::wstring> notice;
  if (c.movedAside) notice = p.WaitErrorBox();
  p.ExpectErrorBox(L"Stream-Write-Fehler.");
  ASSERT_TRUE(p.Running());
  auto kept = KeptCopies(disk.Dir());
  if (c.movedAside) {
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(Names(notice, disk.Dir() + kept[0])) << "notice: " << Narrow(notice.value_or(L"none"));
    EXPECT_EQ(ReadBytes(disk.Dir() + kept[0]), Bytes(c.theirs));
    EXPECT_EQ(ListFolder(disk.Dir()), (std::vector<std::wstring>{box.Name() + L".exe", kept[0], L"filler.bin"}));
  } else {
    EXPECT_EQ(ReadBytes(disk.NotePath()), Bytes(c.theirs));
    EXPECT_EQ(ListFolder(disk.Dir()),
              (std::vector<std::wstring>{box.Name() + L".exe", L"Pinslate.txt", L"filler.bin"}));
  }

  ASSERT_NO_FATAL_FAILURE(disk.Free());
  ChooseExit(p);
  if (!c.movedAside) notice = p.WaitErrorBox();
  EXPECT_EQ(p.WaitExit(), 0u);
  kept = KeptCopies(disk.Dir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(Names(notice, disk.Dir() + kept[0])) << "notice: " << Narrow(notice.value_or(L"none"));
  EXPECT_EQ(ReadBytes(disk.Dir() + kept[0]), Bytes(c.theirs));
  EXPECT_EQ(ReadBytes(disk.NotePath()), Bytes("mine!"));
  ReportLost(disk.Dir(), {"mine!", c.theirs});
}

const FullDiskCase kFullDiskCases[] = {
    {"SameSizeStaysInPlaceUntilThereIsRoom", "MINE", false},
    // The new text is written first: on a full disk that fails before anything is kept.
    {"OtherSizeStaysInPlaceUntilThereIsRoom", std::string(20000, 't'), false},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, ChangeElsewhereOnAFullDisk, ::testing::ValuesIn(kFullDiskCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Held open by the other program while it writes: its bytes can be neither read nor moved aside,
// so the note is not written over them; the error says which file is in the way.
struct HeldCase {
  const char* name;
  const char* theirs;
  bool openError;  // read (its size is the note's), else moved (another size)
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class ChangeElsewhereStillHeldOpen : public ::testing::TestWithParam<HeldCase> {};

TEST_P(ChangeElsewhereStillHeldOpen, IsNotWrittenOver) {
  const HeldCase& c = GetParam();
  Sandbox box;
  box.WriteNote("mine");
  Program p = Program::Start(box);
  // Typed into while hidden: with nothing unsaved Exit would leave the other version alone.
  TypeIntoNote(p, "!");
  box.WriteNote(c.theirs);
  auto held = std::make_unique<HeldOpen>(box.NotePath());
  ChooseExit(p);
  // A size that proves the change needs no read: the file gets a second name at once (no open
  // of it), and the user hears of it before the error.
  if (!c.openError) {
    ASSERT_TRUE(p.WaitErrorBox().has_value()) << "no word of the kept copy";
  }
  p.ExpectErrorBox(L"Datei " + box.NotePath() +
                   (c.openError ? L" kann nicht ge\u00F6ffnet werden." : L" kann nicht erstellt werden."));
  ASSERT_TRUE(p.Running());

  held.reset();
  EXPECT_EQ(box.Note(), Bytes(c.theirs));
  ChooseExit(p);
  if (c.openError) {
    ASSERT_TRUE(p.WaitErrorBox().has_value()) << "no word of the kept copy";
  }
  EXPECT_EQ(p.WaitExit(), 0u);
  const auto kept = KeptCopies(box.Dir());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(box.Read(kept[0]), Bytes(c.theirs));
  EXPECT_EQ(box.Note(), Bytes("mine!"));
  ReportLost(box.Dir(), {"mine!", c.theirs});
}

const HeldCase kHeldCases[] = {
    {"SameSize", "MINE", true},
    {"OtherSize", "theirs, being written", false},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, ChangeElsewhereStillHeldOpen, ::testing::ValuesIn(kHeldCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pinslate::e2e
