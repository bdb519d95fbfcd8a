// The note file through the real program: the bytes it loads and saves, each failure's message
// and what the program is left with, and the guards that keep a note from being lost.
#include <gtest/gtest.h>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

using Bytes = std::optional<std::string>;

std::wstring CreateError(const std::wstring& path) { return L"Datei " + path + L" kann nicht erstellt werden."; }
std::wstring OpenError(const std::wstring& path) { return L"Datei " + path + L" kann nicht ge\u00F6ffnet werden."; }

// ---------------------------------------------------------------- bytes in, bytes out

struct RoundTrip {
  const char* name;
  std::string file;    // the note file before the start
  std::string editor;  // what the editor holds after the load; the next save writes exactly this
};

void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

class LoadAndSave : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(LoadAndSave, NormalisesLineBreaksPutsTheCaretAtTheEndAndSavesTheEditorsBytes) {
  const RoundTrip& c = GetParam();
  Sandbox box;
  box.WriteNote(c.file);
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_EQ(p.MemoText(), c.editor);
  ShowWindowByClick(p);
  const int end = static_cast<int>(c.editor.size());
  EXPECT_EQ(NoteSelection(p), std::make_pair(end, end)) << "caret not at the end on the first show";
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(c.editor));
  EXPECT_EQ(box.Files(), (std::vector<std::wstring>{box.Name() + L".exe", L"Pinslate.txt"}));
  ReportLost(box.Dir(), {c.editor});
}

// "a LF b" is the rig's own case (spine_test.cpp).
const RoundTrip kRoundTrips[] = {
    {"LoneCr", "a\rb", "a\r\nb"},
    {"CrCrLfIsTwoBreaks", "a\r\r\nb", "a\r\n\r\nb"},
    {"LfCrIsTwoBreaks", "a\n\rb", "a\r\n\r\nb"},
    {"FinalCrLfKept", "a\r\nb\r\n", "a\r\nb\r\n"},
    {"NoFinalBreakAdded", "a\r\nb", "a\r\nb"},
    {"LoneBreaksAtBothEnds", "\nx\r", "\r\nx\r\n"},
    {"EmptyFile", "", ""},
    {"AnsiBytesUnconverted",
     "Gr\xFC\xDF"
     "e\r\n\xE9t\xE9 \x80",
     "Gr\xFC\xDF"
     "e\r\n\xE9t\xE9 \x80"},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, LoadAndSave, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoteFile, SaveReplacesALongerFileCompletely) {
  Sandbox box;
  box.WriteNote("a long earlier note\r\nwith two lines");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  SendMessageTimeoutA(p.Control(ctl::NoteEdit), EM_SETSEL, 0, -1, SMTO_ABORTIFHUNG, 5000, nullptr);
  TypeIntoNote(p, "short");
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("short"));
  ReportLost(box.Dir(), {"short"});
}

// ---------------------------------------------------------------- the create error

// What stands in the way of writing the note file.
enum class Blocker { FolderInPlace, ReadOnlyFile, HeldOpenAtSave };
// How the failing save is reached.
enum class Trigger { CloseWhileShown, ExitWhileHidden };

void PrintTo(Blocker b, std::ostream* os) {
  *os << (b == Blocker::FolderInPlace  ? "FolderInPlace"
          : b == Blocker::ReadOnlyFile ? "ReadOnlyFile"
                                       : "HeldOpenAtSave");
}
void PrintTo(Trigger t, std::ostream* os) {
  *os << (t == Trigger::CloseWhileShown ? "CloseWhileShown" : "ExitWhileHidden");
}

class Obstacle {
 public:
  Obstacle(Blocker kind, const Sandbox& box) : kind_(kind), box_(box) {}

  void BeforeStart() {
    if (kind_ == Blocker::FolderInPlace) {
      ASSERT_TRUE(CreateDirectoryW(box_.NotePath().c_str(), nullptr));
      return;
    }
    box_.WriteNote(kOld);
    // As root Wine lets CREATE_ALWAYS through a read-only file; the program must refuse anyway.
    if (kind_ == Blocker::ReadOnlyFile) SetReadOnly(box_.NotePath(), true);
  }
  void AfterStart() {
    if (kind_ == Blocker::HeldOpenAtSave) held_.emplace(box_.NotePath());
  }
  std::string Loaded() const { return kind_ == Blocker::FolderInPlace ? "" : kOld; }
  // Checks that the failed save left the note file as it was, then takes the obstacle away.
  void ExpectUntouchedThenLift() {
    EXPECT_EQ(box_.Files(), (std::vector<std::wstring>{box_.Name() + L".exe", L"Pinslate.txt"}))
        << "a temporary file was left";
    held_.reset();
    if (kind_ == Blocker::FolderInPlace) {
      EXPECT_TRUE(GetFileAttributesW(box_.NotePath().c_str()) & FILE_ATTRIBUTE_DIRECTORY);
      ASSERT_TRUE(RemoveDirectoryW(box_.NotePath().c_str()));
      return;
    }
    EXPECT_EQ(box_.Note(), Bytes(kOld));
    if (kind_ == Blocker::ReadOnlyFile) {
      EXPECT_TRUE(GetFileAttributesW(box_.NotePath().c_str()) & FILE_ATTRIBUTE_READONLY);
      SetReadOnly(box_.NotePath(), false);
    }
  }

 private:
  static constexpr const char* kOld = "the saved note\r\n";
  Blocker kind_;
  const Sandbox& box_;
  std::optional<HeldOpen> held_;
};

class CreateErrorTest : public ::testing::TestWithParam<std::tuple<Blocker, Trigger>> {};

TEST_P(CreateErrorTest, ReportsTheNoteFileAndLosesNothing) {
  const auto [blocker, trigger] = GetParam();
  Sandbox box;
  Obstacle obstacle(blocker, box);
  ASSERT_NO_FATAL_FAILURE(obstacle.BeforeStart());
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_EQ(p.MemoText(), obstacle.Loaded());
  obstacle.AfterStart();

  const bool shown = trigger == Trigger::CloseWhileShown;
  if (shown) {
    ShowWindowByClick(p);
    TypeIntoNote(p, "typed");
    EXPECT_EQ(p.Close().outcome, Outcome::Blocked);
  } else {
    ChooseExit(p);
  }
  const std::string text = obstacle.Loaded() + (shown ? "typed" : "");
  if (blocker != Blocker::HeldOpenAtSave) {
    // The file cannot be written at all: the text goes to a rescue file, and the command ends
    // the program, since nothing is lost.
    ExpectRescued(p.WaitErrorBox(), CreateError(box.NotePath()), text);
    EXPECT_EQ(p.WaitExit(), 0u);
    obstacle.ExpectUntouchedThenLift();
    return;
  }
  p.ExpectErrorBox(CreateError(box.NotePath()));

  // Held for now: the run goes on as it was: window shown or hidden, tray icon in place, the
  // text kept.
  EXPECT_FALSE(WaitUntil([&] { return !p.Running(); }, 500ms)) << "the program ended after a failed save";
  ASSERT_TRUE(p.Running());
  EXPECT_NE(p.Tray(), nullptr);
  EXPECT_EQ(IsWindowVisible(p.Main()) != FALSE, shown);
  EXPECT_EQ(p.MemoText(), text);
  obstacle.ExpectUntouchedThenLift();

  // Nothing is lost: once the obstacle is gone the same command saves and ends.
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(text));
  ReportLost(box.Dir(), {text});
}

std::string CreateErrorName(const ::testing::TestParamInfo<CreateErrorTest::ParamType>& info) {
  return ::testing::PrintToString(std::get<0>(info.param)) + "_" + ::testing::PrintToString(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(NoteFile, CreateErrorTest,
                         ::testing::Combine(::testing::Values(Blocker::FolderInPlace, Blocker::ReadOnlyFile,
                                                              Blocker::HeldOpenAtSave),
                                            ::testing::Values(Trigger::CloseWhileShown, Trigger::ExitWhileHidden)),
                         CreateErrorName);

// ---------------------------------------------------------------- a note not loaded whole

TEST(NoteFile, HeldOpenAtStartGivesTheOpenErrorAndIsKeptBeforeTheNextSave) {
  Sandbox box;
  const std::string old = "written by another program\r\n";
  box.WriteNote(old);
  auto held = std::make_unique<HeldOpen>(box.NotePath());
  Program p = Program::Start(box);
  p.ExpectErrorBox(OpenError(box.NotePath()));
  EXPECT_TRUE(p.Running());
  EXPECT_FALSE(IsWindowVisible(p.Main()));
  EXPECT_EQ(p.MemoText(), "");

  // Typed into the empty editor, still held: the file gets a second name (which needs no open
  // of it) and the user is told, but it cannot be replaced.
  ShowWindowByClick(p);
  EXPECT_EQ(p.MemoText(), "");
  TypeIntoNote(p, "typed");
  ChooseExit(p);
  const auto notice = p.WaitErrorBox();
  EXPECT_TRUE(Names(notice, box.Path(L"Pinslate-unloaded.txt"))) << "notice: " << Narrow(notice.value_or(L"none"));
  p.ExpectErrorBox(CreateError(box.NotePath()));
  ASSERT_TRUE(p.Running());

  held.reset();
  EXPECT_EQ(box.Note(), Bytes(old));
  ChooseExit(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Read(L"Pinslate-unloaded.txt"), Bytes(old));
  EXPECT_EQ(box.Note(), Bytes("typed"));
  ReportLost(box.Dir(), {old, "typed"});
}

struct CutShort {
  const char* name;
  const char* earlierKept;  // a kept file from an earlier run, or null
  const wchar_t* keptAs;
};

void PrintTo(const CutShort& c, std::ostream* os) { *os << c.name; }

class NulInNote : public ::testing::TestWithParam<CutShort> {};

TEST_P(NulInNote, LoadsUpToTheNulTellsTheUserAndKeepsTheWholeFileOnce) {
  const CutShort& c = GetParam();
  Sandbox box;
  const std::string file("first\r\nse\0cond", 14);
  box.WriteNote(file);
  if (c.earlierKept) box.Write(L"Pinslate-unloaded.txt", c.earlierKept);
  Program p = Program::Start(box);
  const auto warning = p.WaitErrorBox();
  EXPECT_TRUE(Names(warning, box.NotePath())) << "start: " << Narrow(warning.value_or(L"none"));
  EXPECT_EQ(p.MemoText(), "first\r\nse");

  // The first hide keeps the file and says where; later saves just save.
  ShowWindowByClick(p);
  EXPECT_EQ(p.TrayClick().outcome, Outcome::Blocked);
  const auto notice = p.WaitErrorBox();
  EXPECT_TRUE(Names(notice, box.Path(c.keptAs))) << "notice: " << Narrow(notice.value_or(L"none"));
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(p.Main()); }, 3s));
  ShowWindowByClick(p);
  p.TrayClick();
  p.ExpectNoErrorBox();
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);

  EXPECT_EQ(box.Read(c.keptAs), Bytes(file));
  EXPECT_EQ(box.Note(), Bytes("first\r\nse"));
  if (c.earlierKept) {
    EXPECT_EQ(box.Read(L"Pinslate-unloaded.txt"), Bytes(c.earlierKept));
  }
  EXPECT_EQ(box.Files().size(), c.earlierKept ? 4u : 3u);
  ReportLost(box.Dir(), {file, c.earlierKept ? c.earlierKept : ""});
}

const CutShort kCutShort[] = {
    {"FirstKeptFile", nullptr, L"Pinslate-unloaded.txt"},
    {"EarlierKeptFileStays", "kept in an earlier run", L"Pinslate-unloaded-2.txt"},
};
INSTANTIATE_TEST_SUITE_P(NoteFile, NulInNote, ::testing::ValuesIn(kCutShort),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- names outside the code page

TEST(NoteFile, FolderOutsideTheAnsiCodePageLoadsAndSavesExactBytes) {
  if (GetACP() != 1252) GTEST_SKIP() << "the bytes below are chosen for code page 1252, not " << GetACP();
  Sandbox box(CurrentTestName() + L"-Notiz-\u03A9-\u2603");
  const std::string note =
      "Gr\xFC\xDF"
      "e \xA7 \x80\r\nzwei";
  box.WriteNote(note);
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_EQ(p.MemoText(), note);
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(note));
  ReportLost(box.Dir(), {note});
}

TEST(NoteFile, FolderOutsideTheAnsiCodePageIsNamedExactlyInTheMessage) {
  Sandbox box(CurrentTestName() + L"-Notiz-\u03A9-\u2603");
  ASSERT_TRUE(CreateDirectoryW(box.NotePath().c_str(), nullptr));
  Program p = Program::Start(box);
  ChooseExit(p);
  // A folder in the note's place cannot be written: the box names both, and Exit ends.
  ExpectRescued(p.WaitErrorBox(), CreateError(box.NotePath()), "");
  EXPECT_EQ(p.WaitExit(), 0u);
}

// ---------------------------------------------------------------- the full disk

class NoteFileOnFullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk_.emplace(box_, 1024);
    if (!disk_->Mounted()) GTEST_SKIP() << "no tmpfs for a full disk: " << disk_->Why();
  }
  Sandbox box_;
  std::optional<FullDisk> disk_;
};

TEST_F(NoteFileOnFullDisk, WriteErrorLeavesTheOldNoteAndNoTemporaryFile) {
  const std::string old = "the note before the disk filled up\r\n";
  WriteBytes(disk_->NotePath(), old);
  Program p = Program::Launch(disk_->Exe());
  ASSERT_TRUE(p.WaitStarted());
  EXPECT_EQ(p.MemoText(), old);
  ShowWindowByClick(p);
  // Full before the typing: a save at the pause would otherwise get the text out first.
  ASSERT_NO_FATAL_FAILURE(disk_->Fill());
  const std::string typed(20000, 'x');
  TypeIntoNote(p, typed);

  EXPECT_EQ(p.Close().outcome, Outcome::Blocked);
  p.ExpectErrorBox(L"Stream-Write-Fehler.");
  ASSERT_TRUE(p.Running());
  EXPECT_TRUE(IsWindowVisible(p.Main()));
  EXPECT_EQ(ReadBytes(disk_->NotePath()), Bytes(old));
  EXPECT_EQ(ListFolder(disk_->Dir()),
            (std::vector<std::wstring>{box_.Name() + L".exe", L"Pinslate.txt", L"filler.bin"}));

  ASSERT_NO_FATAL_FAILURE(disk_->Free());
  p.Close();
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(disk_->NotePath()), Bytes(old + typed));
  ReportLost(disk_->Dir(), {old + typed});
}

// Keeping the cut file aside needs no space, the write does: the user must still learn where
// the kept file is when the write then fails.
// The new text is written first: on a full disk the save stops there, before anything is kept,
// and the note that was not loaded whole stays where it is. Once there is room, the save keeps it.
TEST_F(NoteFileOnFullDisk, AFullDiskStopsTheSaveBeforeTheNoteIsKept) {
  const std::string file("cut\0short", 9);
  WriteBytes(disk_->NotePath(), file);
  Program p = Program::Launch(disk_->Exe());
  ASSERT_TRUE(p.WaitStarted());
  ASSERT_TRUE(p.WaitErrorBox().has_value()) << "no word about the NUL byte";
  ASSERT_NO_FATAL_FAILURE(disk_->Fill());

  ChooseExit(p);
  p.ExpectErrorBox(L"Stream-Write-Fehler.");
  ASSERT_TRUE(p.Running());
  const std::wstring kept = disk_->Dir() + L"Pinslate-unloaded.txt";
  EXPECT_FALSE(FileExists(kept));
  EXPECT_EQ(ReadBytes(disk_->NotePath()), Bytes(file));

  ASSERT_NO_FATAL_FAILURE(disk_->Free());
  ChooseExit(p);
  const auto notice = p.WaitErrorBox();
  EXPECT_TRUE(Names(notice, kept)) << Narrow(notice.value_or(L"none"));
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(ReadBytes(disk_->NotePath()), Bytes("cut"));
  EXPECT_EQ(ReadBytes(kept), Bytes(file));
  ReportLost(disk_->Dir(), {file});
}

}  // namespace
}  // namespace pinslate::e2e
