// Start-up and every way a run ends, through the real program: what shows at the start, the
// exit code and the note on disk after Exit, a close request and a log-off, and one writer per
// note file.
#include <gtest/gtest.h>

#include <memory>

#include "faults.h"
#include "harness.h"

namespace pinslate::e2e {
namespace {

TEST(Lifecycle, StartsWithoutANoteFileQuietlyAndTheFirstExitCreatesAnEmptyOne) {
  Sandbox box;
  Program p = Program::Start(box);
  p.ExpectNoErrorBox();
  EXPECT_NE(p.Tray(), nullptr);
  EXPECT_FALSE(IsWindowVisible(p.App()));
  EXPECT_FALSE(IsWindowVisible(p.Main()));
  EXPECT_EQ(WideTextOf(p.Control(ctl::VersionLabel)), L"Version 1.1");
  ShowWindowByClick(p);
  EXPECT_EQ(p.MemoText(), "");
  EXPECT_EQ(NoteSelection(p), std::make_pair(0, 0));
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes(""));
}

TEST(Lifecycle, RenamedExecutableStillUsesPinslateTxt) {
  Sandbox box(CurrentTestName() + L"_notes");
  box.WriteNote("the note");
  const std::wstring ownName = box.Name() + L".txt";
  box.Write(ownName, "not the note");
  Program p = Program::Start(box);
  EXPECT_EQ(p.MemoText(), "the note");
  ShowWindowByClick(p);
  TypeIntoNote(p, "!");
  ChooseExit(p);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("the note!"));
  EXPECT_EQ(box.Read(ownName), Bytes("not the note"));
}

// ---------------------------------------------------------------- the ways a run ends

struct Ending {
  const char* name;
  void (*end)(Program&);
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

void ExitFromTrayMenu(Program& p) { ChooseExit(p); }
void CloseRequestToApplicationWindow(Program& p) { p.Deliver(p.App(), WM_CLOSE, 0, 0); }
void LogOff(Program& p) { EXPECT_TRUE(p.LogOff().ended) << "the log-off was refused"; }

class EndingTest : public ::testing::TestWithParam<Ending> {};

// Each ending saves what the editor holds, including edits made while the window shows.
TEST_P(EndingTest, SavesTheNoteAndExitsWithZero) {
  Sandbox box;
  box.WriteNote("saved at the last hide");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, ", typed since");
  GetParam().end(p);
  p.ExpectNoErrorBox(0ms);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("saved at the last hide, typed since"));
}

const Ending kEndings[] = {
    {"ExitFromTrayMenu", ExitFromTrayMenu},
    {"CloseRequestToApplicationWindow", CloseRequestToApplicationWindow},
    {"LogOff", LogOff},
};
INSTANTIATE_TEST_SUITE_P(Lifecycle, EndingTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

// The system may end the process as soon as the session ends: the note must be on disk by the
// time the query is answered.
TEST(Lifecycle, LogOffSavesBeforeAnsweringTheQuery) {
  Sandbox box;
  box.WriteNote("old");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  TypeIntoNote(p, " and new");
  const Delivery query = p.Deliver(p.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  EXPECT_EQ(query.answer, std::optional<LRESULT>(TRUE));
  EXPECT_EQ(box.Note(), Bytes("old and new"));
  p.Deliver(p.App(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(p.WaitExit(), 0u);
  ReportLost(box.Dir(), {"old and new"});
}

// Held by another program for now, the note cannot take the log-off's save: the log-off is
// refused, and the next one saves.
TEST(Lifecycle, LogOffWhoseSaveFailsIsRefusedAndLosesNothing) {
  Sandbox box;
  box.WriteNote("old");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  auto held = std::make_unique<HeldOpen>(box.NotePath());
  TypeIntoNote(p, " and new");

  const LogOffAnswers answers = p.LogOff();
  EXPECT_FALSE(answers.ended);
  ASSERT_FALSE(answers.queries.empty());
  p.ExpectErrorBox(CreateError(box.NotePath()));
  const Delivery refusal = p.Settle(answers.queries.back());
  EXPECT_EQ(refusal.outcome, Outcome::Handled);
  EXPECT_EQ(refusal.answer, std::optional<LRESULT>(FALSE)) << "the session was allowed to end";
  EXPECT_FALSE(WaitUntil([&] { return !p.Running(); }, 500ms)) << "the program ended";
  EXPECT_EQ(p.MemoText(), "old and new");
  held.reset();
  EXPECT_EQ(box.Note(), Bytes("old"));

  EXPECT_TRUE(p.LogOff().ended);
  EXPECT_EQ(p.WaitExit(), 0u);
  EXPECT_EQ(box.Note(), Bytes("old and new"));
  ReportLost(box.Dir(), {"old and new"});
}

// A read-only note cannot take it at all: the text goes to a rescue file, the box names it, and
// the session ends, since nothing is lost.
TEST(Lifecycle, LogOffOnAReadOnlyNoteRescuesTheTextAndEnds) {
  Sandbox box;
  box.WriteNote("old");
  Program p = Program::Start(box);
  ShowWindowByClick(p);
  // Read-only before the typing: a save at the pause would otherwise get the text out first.
  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), true));
  TypeIntoNote(p, " and new");

  const Delivery query = p.Deliver(p.Main(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
  EXPECT_EQ(query.outcome, Outcome::Blocked) << "no word to the user";
  ExpectRescued(p.WaitErrorBox(), CreateError(box.NotePath()), "old and new");
  EXPECT_EQ(p.Settle(query).answer, std::optional<LRESULT>(TRUE)) << "the session was kept from ending";
  p.Deliver(p.App(), WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
  EXPECT_EQ(p.WaitExit(), 0u);
  ASSERT_NO_FATAL_FAILURE(SetReadOnly(box.NotePath(), false));
  EXPECT_EQ(box.Note(), Bytes("old"));
}

TEST(Lifecycle, CancelledSessionEndLeavesTheProgramRunning) {
  Sandbox box;
  Program p = Program::Start(box);
  for (HWND w : p.Windows()) {
    const Delivery query = p.Deliver(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    EXPECT_EQ(query.answer, std::optional<LRESULT>(TRUE)) << Narrow(ClassOf(w));
  }
  for (HWND w : p.Windows()) p.Deliver(w, WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
  EXPECT_FALSE(WaitUntil([&] { return !p.Running(); }, 500ms)) << "a cancelled log-off ended the program";
  EXPECT_NE(p.Tray(), nullptr);
  p.Close();
  EXPECT_EQ(p.WaitExit(), 0u);
}

// ---------------------------------------------------------------- one writer per note file

TEST(Lifecycle, SecondStartOnTheSameNoteBringsUpTheFirstAndEnds) {
  Sandbox box;
  box.WriteNote("one note");
  Program first = Program::Start(box);
  ASSERT_FALSE(IsWindowVisible(first.Main()));

  EXPECT_TRUE(SecondStartHandsOver(box.Exe())) << "the second start put up an icon of its own";
  EXPECT_TRUE(WaitUntil([&] { return IsWindowVisible(first.Main()) != FALSE; }, 3s))
      << "the running instance's window did not come up";
  EXPECT_EQ(first.MemoText(), "one note");

  // Its window is up as after a click on the icon: the next click saves and hides it.
  TypeIntoNote(first, "!");
  first.TrayClick();
  EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(first.Main()); }, 3s));
  EXPECT_EQ(box.Note(), Bytes("one note!"));
  first.Close();
  EXPECT_EQ(first.WaitExit(), 0u);
  ReportLost(box.Dir(), {"one note!"});
}

TEST(Lifecycle, CopiesInDifferentFoldersRunSideBySide) {
  Sandbox a(CurrentTestName() + L"_A");
  Sandbox b(CurrentTestName() + L"_B");
  Program pa = Program::Start(a);
  Program pb = Program::Start(b);
  ASSERT_TRUE(pa.Running());
  ASSERT_TRUE(pb.Running());
  EXPECT_NE(pa.Tray(), nullptr);
  EXPECT_NE(pb.Tray(), nullptr);
  ShowWindowByClick(pa);
  TypeIntoNote(pa, "in A");
  ShowWindowByClick(pb);
  TypeIntoNote(pb, "in B");
  pa.Close();
  pb.Close();
  EXPECT_EQ(pa.WaitExit(), 0u);
  EXPECT_EQ(pb.WaitExit(), 0u);
  EXPECT_EQ(a.Note(), Bytes("in A"));
  EXPECT_EQ(b.Note(), Bytes("in B"));
  ReportLost(a.Dir(), {"in A"});
  ReportLost(b.Dir(), {"in B"});
}

}  // namespace
}  // namespace pinslate::e2e
